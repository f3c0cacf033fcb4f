// The rasteriser's vector paths (SSE2, and AVX2 where the processor has it) against the portable
// reference, on triangles chosen to reach each of the vector paths' cases: the 32-bit and 64-bit
// edge functions, flat edges, translucent colours, equal depths, clipping at the planes and the
// guard band, runs that start and end on partly covered pixels, and runs of odd and even length.
// Each must give the same image as the reference, bit for bit, frame after frame (the kept
// buffers carry each frame into the next). And the camera's mapping from clip space to pixels,
// which the accessibility geometry and the scene tests rely on, must be where the rasteriser
// draws.

#include "designcamera.h"
#include "rasterizer.h"

#include <QTest>

#include <random>

class TestRasterizer : public QObject
{
    Q_OBJECT

private slots:
    void vectorPathsMatchPortable_data();
    void vectorPathsMatchPortable();
    void drawsWhereTheMappingSays_data();
    void drawsWhereTheMappingSays();
    void resolvesIntoAnotherTarget_data();
    void resolvesIntoAnotherTarget();
};

void TestRasterizer::vectorPathsMatchPortable_data()
{
    QTest::addColumn<float>("reach");      // corners within +-reach in clip x and y
    QTest::addColumn<bool>("flatEdges");   // two corners share their y
    QTest::addColumn<bool>("translucent"); // colours with any alpha
    QTest::addColumn<float>("depthReach"); // clip z within +-depthReach (beyond 1: clipped)
    QTest::newRow("small") << 0.3f << false << false << 0.9f;
    QTest::newRow("across the view") << 1.2f << false << false << 0.9f;
    QTest::newRow("past the guard band") << 9.0f << false << false << 0.9f;
    QTest::newRow("flat edges") << 1.2f << true << false << 0.9f;
    QTest::newRow("translucent") << 1.2f << false << true << 0.9f;
    QTest::newRow("near and far planes") << 1.2f << false << true << 1.5f;
}

void TestRasterizer::vectorPathsMatchPortable()
{
    const std::vector<SoftwareRasterizer::Path> paths = SoftwareRasterizer::availablePaths();
    if (paths.size() < 2)
        QSKIP("this build has only the portable path");
    QFETCH(float, reach);
    QFETCH(bool, flatEdges);
    QFETCH(bool, translucent);
    QFETCH(float, depthReach);

    std::mt19937 random(20261215);
    auto uniform = [&](float bound) {
        return std::uniform_real_distribution<float>(-bound, bound)(random);
    };
    // One rasteriser per path, the portable reference first.
    std::vector<SoftwareRasterizer> rasterizers(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        rasterizers[i].setPath(paths[i]);
    // Not a whole number of bands high, so the last band is short.
    const QSize size(301, 203);
    QMatrix4x4 identity;
    for (int frame = 0; frame < 40; ++frame) {
        const quint32 background = frame % 7 == 0 ? 0xFF204060u : 0xFFFFFFFFu;
        std::vector<std::pair<Mesh3D, quint32>> meshes;
        for (int n = 0; n < 12; ++n) {
            Mesh3D mesh;
            for (int corner = 0; corner < 3; ++corner)
                mesh.vertices.emplace_back(uniform(reach), uniform(reach), uniform(depthReach));
            if (flatEdges)
                mesh.vertices[1].setY(mesh.vertices[0].y());
            mesh.triangles.push_back({0, 1, 2});
            quint32 argb = quint32(random()) | 0xFF000000u;
            if (translucent)
                argb = quint32(random());
            meshes.emplace_back(std::move(mesh), argb);
        }
        for (SoftwareRasterizer &r : rasterizers) {
            r.resize(size);
            r.clear(background);
            for (const auto &[mesh, argb] : meshes) {
                // Both windings, so that each triangle is drawn whichever way it faces.
                r.drawMesh(mesh, identity, argb, false);
                r.drawMesh(mesh, identity, argb, true);
            }
            // Every third one again in another colour, exactly as near as the first time: the
            // depth test's equal case decides those samples.
            for (std::size_t n = 0; n < meshes.size(); n += 3) {
                const quint32 argb = meshes[n].second ^ 0x00FFFFFFu;
                r.drawMesh(meshes[n].first, identity, argb, false);
                r.drawMesh(meshes[n].first, identity, argb, true);
            }
            r.resolve();
        }
        for (std::size_t i = 1; i < paths.size(); ++i)
            QVERIFY2(rasterizers[i].image() == rasterizers[0].image(),
                     qPrintable(QString("path %1, frame %2").arg(int(paths[i])).arg(frame)));
    }
}

void TestRasterizer::drawsWhereTheMappingSays_data()
{
    QTest::addColumn<QRectF>("clipRect"); // in clip x and y, before the division by w
    QTest::addColumn<float>("w");
    QTest::newRow("centre, w 1") << QRectF(-0.5, -0.25, 0.75, 0.75) << 1.0f;
    QTest::newRow("top left, w 3") << QRectF(-2.7, 0.6, 1.5, 2.1) << 3.0f;
    QTest::newRow("past the right edge, w 0.5") << QRectF(0.1, -0.45, 0.8, 0.3) << 0.5f;
}

void TestRasterizer::drawsWhereTheMappingSays()
{
    QFETCH(QRectF, clipRect);
    QFETCH(float, w);
    const QSize size(64, 48);
    auto corner = [&](qreal x, qreal y) { return QVector4D(float(x), float(y), 0, w); };
    Mesh3D square;
    square.vertices = {corner(clipRect.left(), clipRect.top()).toVector3D(),
                       corner(clipRect.right(), clipRect.top()).toVector3D(),
                       corner(clipRect.right(), clipRect.bottom()).toVector3D(),
                       corner(clipRect.left(), clipRect.bottom()).toVector3D()};
    square.triangles = {{0, 1, 2}, {0, 2, 3}};
    // The mesh's points are clip points with w = 1; this matrix gives them the row's w.
    QMatrix4x4 toClip;
    toClip(3, 3) = w;
    for (const SoftwareRasterizer::Path path : SoftwareRasterizer::availablePaths()) {
        SoftwareRasterizer r;
        r.setPath(path);
        r.resize(size);
        r.clear(0xFFFFFFFFu);
        // Both windings: which way the square faces on the screen is not the point here.
        r.drawMesh(square, toClip, 0xFF000000u, false);
        r.drawMesh(square, toClip, 0xFF000000u, true);
        r.resolve();
        const QPointF a = DesignCamera::clipToPixel(corner(clipRect.left(), clipRect.top()), size);
        const QPointF b =
            DesignCamera::clipToPixel(corner(clipRect.right(), clipRect.bottom()), size);
        const QRectF drawn = QRectF(a, b).normalized();
        // Pixels whose centres lie half a pixel or more inside the mapped rectangle are covered
        // by all four samples; half a pixel or more outside, by none.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QPointF centre(x + 0.5, y + 0.5);
                const QRgb pixel = r.image().pixel(x, y);
                if (drawn.adjusted(0.5, 0.5, -0.5, -0.5).contains(centre))
                    QCOMPARE(pixel, 0xFF000000u);
                else if (!drawn.adjusted(-0.5, -0.5, 0.5, 0.5).contains(centre))
                    QCOMPARE(pixel, 0xFFFFFFFFu);
            }
        }
    }
}

void TestRasterizer::resolvesIntoAnotherTarget_data()
{
    QTest::addColumn<QSize>("targetSize");
    QTest::addColumn<QPoint>("position"); // of the frame's top-left corner in the target
    QTest::addColumn<QRect>("clip");      // in frame pixels
    QTest::addColumn<QImage::Format>("format");
    const QRect frame(0, 0, 150, 70);
    QTest::newRow("whole frame, same size")
        << frame.size() << QPoint(0, 0) << frame << QImage::Format_RGB32;
    QTest::newRow("whole frame, inside a larger target")
        << QSize(190, 100) << QPoint(24, 17) << frame << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("part across bands, odd columns")
        << QSize(190, 100) << QPoint(3, 5) << QRect(17, 9, 101, 30) << QImage::Format_RGB32;
    QTest::newRow("one pixel") << QSize(190, 100) << QPoint(3, 5) << QRect(40, 33, 1, 1)
                               << QImage::Format_ARGB32;
    QTest::newRow("past the target's edges")
        << QSize(120, 60) << QPoint(-9, -4) << QRect(0, 0, 200, 90) << QImage::Format_RGB32;
}

// A frame finished straight into a target (a window's backing store) has the pixels that
// resolve() gives image(), only within the clip, and touches nothing else; the band is left
// clean and image() knows it missed a frame, so the frames after it are right too.
void TestRasterizer::resolvesIntoAnotherTarget()
{
    QFETCH(QSize, targetSize);
    QFETCH(QPoint, position);
    QFETCH(QRect, clip);
    QFETCH(QImage::Format, format);
    const QSize size(150, 70);
    std::mt19937 random(7);
    auto uniform = [&](float bound) {
        return std::uniform_real_distribution<float>(-bound, bound)(random);
    };
    std::vector<Mesh3D> scenes(4);
    for (Mesh3D &mesh : scenes)
        for (unsigned n = 0; n < 6; ++n) {
            for (int corner = 0; corner < 3; ++corner)
                mesh.vertices.emplace_back(uniform(1.3f), uniform(1.3f), uniform(0.9f));
            mesh.triangles.push_back({3 * n, 3 * n + 1, 3 * n + 2});
        }
    const quint32 colour = 0x80C02040u;
    auto draw = [&](SoftwareRasterizer &r, const Mesh3D &mesh) {
        r.resize(size);
        r.clear(0xFFF0F0F0u);
        r.drawMesh(mesh, QMatrix4x4(), colour, false);
        r.drawMesh(mesh, QMatrix4x4(), colour, true);
    };
    std::vector<QImage> expected;
    SoftwareRasterizer reference;
    reference.setPath(SoftwareRasterizer::Path::Portable);
    for (const Mesh3D &mesh : scenes) {
        draw(reference, mesh);
        reference.resolve();
        expected.push_back(reference.image());
    }

    const QRect written =
        clip.translated(position) & QRect(QPoint(0, 0), targetSize) & QRect(position, size);
    const QRgb untouched = 0xFF123456u;
    for (const SoftwareRasterizer::Path path : SoftwareRasterizer::availablePaths()) {
        const QString where = QString("path %1").arg(int(path));
        SoftwareRasterizer r;
        r.setPath(path);
        draw(r, scenes[0]);
        r.resolve();
        // Frame 1 into the target only, then into image() as well from the same queue.
        draw(r, scenes[1]);
        QImage target(targetSize, format);
        target.fill(untouched);
        r.resolve(target, position, clip);
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const QPoint p(x, y);
                const QRgb want = written.contains(p) ? expected[1].pixel(p - position) : untouched;
                QVERIFY2(target.pixel(p) == want,
                         qPrintable(where + QString(" at %1,%2").arg(x).arg(y)));
            }
        r.resolve();
        QVERIFY2(r.image() == expected[1], qPrintable(where));
        // Frame 2 into a target only: image() keeps frame 1, and frame 3 must not take it for
        // the frame before.
        draw(r, scenes[2]);
        r.resolve(target, position, clip);
        draw(r, scenes[3]);
        r.resolve();
        QVERIFY2(r.image() == expected[3], qPrintable(where));
    }
}

QTEST_MAIN(TestRasterizer)
#include "tst_rasterizer.moc"
