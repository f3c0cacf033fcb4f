// The rasteriser alone, for counting its instructions where the window is not built or cannot
// run: the ARM cross builds, under qemu (count-arm.sh beside this file runs it there). Draws
// FRAMES frames of the preview scene at its widest, as the window draws it (545 x 145 pixels,
// the first sphere 100 wide, the second at x-scale 20), and prints the path it took.
//
//   bench_rasterizer FRAMES [PATH]    PATH: portable, or an instruction set's vector path
//                                     (ssse3, sse4, avx2, neon); the fastest when left out
//
// The frames cost the same each time, so the difference between two runs of N and 2N frames is
// N frames' instructions, whatever start-up and exit cost.

#include "designcamera.h"
#include "mesh3d.h"
#include "rasterizer.h"

#include <QQuaternion>

#include <cstdio>

namespace {

struct Sphere
{
    QVector3D position;
    QQuaternion orientation;
    QVector3D scale, size;
    quint32 argb;

    QMatrix4x4 modelMatrix() const
    {
        QMatrix4x4 model;
        model.translate(position);
        model.rotate(orientation);
        model.scale(scale);
        model.scale(size);
        return model;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const QString frames = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool ok = false;
    const int count = frames.toInt(&ok);
    if (!ok || count < 0 || argc > 3) {
        std::fprintf(stderr, "usage: bench_rasterizer FRAMES [portable|ssse3|sse4|avx2|neon]\n");
        return 2;
    }
    SoftwareRasterizer rasterizer;
    if (argc == 3) {
        const QString name = QString::fromLocal8Bit(argv[2]);
        rasterizer.setPath(SoftwareRasterizer::Path::Portable);
        for (const SoftwareRasterizer::Path path : SoftwareRasterizer::availablePaths())
            if (SoftwareRasterizer::pathName(path) == name)
                rasterizer.setPath(path);
    }

    // The window's two spheres at 10 s into their animations, in drawing order.
    const Sphere spheres[] = {
        {{-13.29227161407471f, -0.6487817764282227f, -0.000001907348632813f},
         QQuaternion(0.925010979175568f, -0.254286378622055f, 0.271404653787613f,
                     0.0776773020625114f)
             .normalized(),
         {1, 1, 1},
         {100, 10, 10},
         0xFFFFFF00u},
        {{0, -0.600487232208252f, 0}, QQuaternion(), {20, 1, 1}, {5, 5, 5}, 0xFFBC8F8Fu},
    };
    const Mesh3D mesh = SphereMesh(16, 12);
    const QSizeF viewport(545, 145);
    const QMatrix4x4 viewProjection = DesignCamera::viewProjectionMatrix(viewport);
    rasterizer.resize(viewport.toSize());
    for (int i = 0; i < count; ++i) {
        rasterizer.clear(0xFFFFFFFFu);
        for (const Sphere &sphere : spheres)
            rasterizer.drawMesh(mesh, viewProjection * sphere.modelMatrix(), sphere.argb, false);
        rasterizer.resolve();
    }
    std::printf("%s\n", qPrintable(SoftwareRasterizer::pathName(rasterizer.path())));
    return 0;
}
