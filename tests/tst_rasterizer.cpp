// Each vector path the processor runs against the portable reference, bit for bit, frame after
// frame (the kept buffers carry each frame into the next), on triangles that reach each of their
// cases: small and large, flat edges, translucent colours, equal depths, clipping at the planes
// and the guard band, runs ending on partly covered pixels, odd and even lengths, through a camera
// too. TINTALO_EXPECTED_PATHS (the cross presets') names paths that must be among them. Every path
// covers exactly the samples the edge functions and the top-left rule put inside, each once,
// resolves each pixel to its samples' mean, and draws where the camera's mapping says.

#include "designcamera.h"
#include "mesh3d.h"
#include "rasterizer.h"

#include <QPolygonF>
#include <QTest>

#include <algorithm>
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
    void drawsOnlyThisFramesTriangles();
    void coversExactlyTheSamplesInside_data();
    void coversExactlyTheSamplesInside();
    void resolvesEachPixelToItsSamplesMean_data();
    void resolvesEachPixelToItsSamplesMean();
    void sharedEdgesDrawOnce();
};

void TestRasterizer::vectorPathsMatchPortable_data()
{
    QTest::addColumn<float>("reach");      // corners within +-reach in clip x and y
    QTest::addColumn<bool>("flatEdges");   // two corners share their y
    QTest::addColumn<bool>("translucent"); // colours with any alpha
    QTest::addColumn<float>("depthReach"); // clip z within +-depthReach (beyond 1: clipped)
    // Through a turned camera projection rather than given in clip space, so that the vertex
    // transform's every product and sum counts.
    QTest::addColumn<bool>("projected");
    QTest::newRow("small") << 0.3f << false << false << 0.9f << false;
    QTest::newRow("across the view") << 1.2f << false << false << 0.9f << false;
    QTest::newRow("past the guard band") << 9.0f << false << false << 0.9f << false;
    QTest::newRow("flat edges") << 1.2f << true << false << 0.9f << false;
    QTest::newRow("translucent") << 1.2f << false << true << 0.9f << false;
    QTest::newRow("near and far planes") << 1.2f << false << true << 1.5f << false;
    QTest::newRow("through a camera") << 1.2f << false << false << 0.9f << true;
    QTest::newRow("through a camera, past the planes") << 9.0f << false << true << 6.0f << true;
}

void TestRasterizer::vectorPathsMatchPortable()
{
    const std::vector<SoftwareRasterizer::Path> paths = SoftwareRasterizer::availablePaths();
    // Else a processor check that failed would leave the reference alone, and this would skip.
    for (const QString &name : qEnvironmentVariable("TINTALO_EXPECTED_PATHS").split(u','))
        QVERIFY2(
            name.isEmpty() ||
                std::any_of(paths.begin(), paths.end(),
                            [&](auto path) { return SoftwareRasterizer::pathName(path) == name; }),
            qPrintable(name + " is not among the paths"));
    if (paths.size() < 2)
        QSKIP("this build has only the portable path");
    QFETCH(float, reach);
    QFETCH(bool, flatEdges);
    QFETCH(bool, translucent);
    QFETCH(float, depthReach);
    QFETCH(bool, projected);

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
    QMatrix4x4 transform;
    if (projected) {
        transform.perspective(50.0f, 301.0f / 203.0f, 0.7f, 9.0f);
        transform.translate(0.1f, -0.2f, -4.0f);
        transform.rotate(33.0f, 0.3f, 1.0f, 0.2f);
        transform.scale(1.7f);
    }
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
                r.drawMesh(mesh, transform, argb, false);
                r.drawMesh(mesh, transform, argb, true);
            }
            // Every third one again in another colour, exactly as near as the first time: the
            // depth test's equal case decides those samples.
            for (std::size_t n = 0; n < meshes.size(); n += 3) {
                const quint32 argb = meshes[n].second ^ 0x00FFFFFFu;
                r.drawMesh(meshes[n].first, transform, argb, false);
                r.drawMesh(meshes[n].first, transform, argb, true);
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

// The queue keeps its triangles' room from frame to frame and grows it as a frame needs: a frame
// of many triangles followed by one of a few shows only the few, as a fresh rasteriser draws them.
void TestRasterizer::drawsOnlyThisFramesTriangles()
{
    const QSize size(120, 90);
    const Mesh3D sphere = SphereMesh(40, 20);
    Mesh3D triangle;
    triangle.vertices = {{-0.5f, -0.4f, 0}, {0.3f, -0.2f, 0}, {-0.1f, 0.6f, 0}};
    triangle.triangles = {{0, 1, 2}};
    QMatrix4x4 scaled;
    scaled.scale(1.8f);
    for (const SoftwareRasterizer::Path path : SoftwareRasterizer::availablePaths()) {
        auto frame = [&](SoftwareRasterizer &r, const Mesh3D &mesh) {
            r.clear(0xFF000000u);
            r.drawMesh(mesh, scaled, 0xFFFFFFFFu, false);
            r.drawMesh(mesh, scaled, 0xFFFFFFFFu, true);
            r.resolve();
        };
        SoftwareRasterizer kept, fresh;
        for (SoftwareRasterizer *r : {&kept, &fresh}) {
            r->setPath(path);
            r->resize(size);
        }
        frame(kept, sphere);
        frame(kept, triangle);
        frame(fresh, triangle);
        QVERIFY2(kept.image() == fresh.image(), qPrintable(QString("path %1").arg(int(path))));
    }
}

using Triangles = QList<QPolygonF>;

void TestRasterizer::coversExactlyTheSamplesInside_data()
{
    // Corners in pixels from the top-left corner of a 64 x 32 image (two bands), whole 1/256ths
    // so that snapping moves nothing. The samples of a pixel lie at (0.375, 0.125), (0.875,
    // 0.375), (0.125, 0.625) and (0.625, 0.875) within it.
    QTest::addColumn<Triangles>("triangles");
    auto triangle = [](QPointF a, QPointF b, QPointF c) { return QPolygonF({a, b, c}); };
    QTest::newRow("edges through samples")
        << Triangles{triangle({2.375, 1.125}, {10.375, 1.125}, {10.375, 20.625}),
                     triangle({20.875, 3.375}, {40.875, 13.375}, {20.875, 23.375})};
    QTest::newRow("one sample wide")
        << Triangles{triangle({20.3125, 2.0}, {20.4375, 2.0}, {20.4375, 30.0}),
                     triangle({30.0, 5.0625}, {60.0, 5.0625}, {30.0, 5.1875})};
    QTest::newRow("one pixel") << Triangles{
        triangle({12.3125, 12.0625}, {12.75, 12.25}, {12.5, 12.8125})};
    QTest::newRow("flat bottom on a sample line")
        << Triangles{triangle({10.5, 2.0}, {30.25, 20.875}, {5.0, 20.875})};
    QTest::newRow("long shallow edges")
        << Triangles{triangle({1.0, 10.0}, {63.5, 11.25}, {0.5, 13.75}),
                     triangle({63.0, 20.125}, {0.25, 21.0}, {62.5, 21.875})};
    QTest::newRow("past the image edges")
        << Triangles{triangle({-10.5, -6.25}, {80.25, 3.5}, {20.125, 45.75})};
    // Translucent, so that a sample drawn twice shows.
    QTest::newRow("quad split on its diagonal")
        << Triangles{triangle({4.375, 4.125}, {40.875, 4.375}, {40.125, 27.625}),
                     triangle({4.375, 4.125}, {40.125, 27.625}, {4.625, 27.875})};
    Triangles fan;
    const QPointF centre(32.375, 16.125);
    const QList<QPointF> rim{{32.375, 1.125}, {50.0, 6.0},  {55.125, 16.125}, {47.0, 30.375},
                             {32.375, 31.0},  {12.5, 25.0}, {8.875, 16.125},  {15.0, 3.0}};
    for (qsizetype i = 0; i < rim.size(); ++i)
        fan << triangle(centre, rim[i], rim[(i + 1) % rim.size()]);
    QTest::newRow("fan around a sample") << fan;
}

void TestRasterizer::coversExactlyTheSamplesInside()
{
    QFETCH(Triangles, triangles);
    const QSize size(64, 32);
    constexpr quint32 Colour = 0x80000000u; // half-transparent black
    constexpr std::array<qint64, 4> SampleX{96, 224, 32, 160}, SampleY{32, 96, 160, 224};

    // The reference: each sample of white, darkened once for every triangle that the edge
    // functions put it inside, then the pixels averaged as the rasteriser does.
    std::vector<quint32> samples(std::size_t(size.width() * size.height()) * 4, 255);
    for (const QPolygonF &corners : triangles) {
        std::array<qint64, 3> x, y;
        for (std::size_t i = 0; i < 3; ++i) {
            x[i] = qRound64(corners[qsizetype(i)].x() * 256);
            y[i] = qRound64(corners[qsizetype(i)].y() * 256);
        }
        if ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) < 0) {
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
        }
        for (int row = 0; row < size.height(); ++row) {
            for (int column = 0; column < size.width(); ++column) {
                for (std::size_t k = 0; k < 4; ++k) {
                    const qint64 px = column * 256 + SampleX[k], py = row * 256 + SampleY[k];
                    bool inside = true;
                    for (std::size_t i = 0; i < 3; ++i) {
                        const std::size_t j = (i + 1) % 3;
                        const qint64 dx = x[j] - x[i], dy = y[j] - y[i];
                        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
                        inside = inside && dx * (py - y[i]) - dy * (px - x[i]) >= (topLeft ? 0 : 1);
                    }
                    quint32 &sample = samples[std::size_t(row * size.width() + column) * 4 + k];
                    if (inside)
                        sample = (sample * 127 + 127) / 255;
                }
            }
        }
    }
    QImage expected(size, QImage::Format_RGB32);
    for (int row = 0; row < size.height(); ++row) {
        for (int column = 0; column < size.width(); ++column) {
            const quint32 *pixel = &samples[std::size_t(row * size.width() + column) * 4];
            const quint32 grey = (pixel[0] + pixel[1] + pixel[2] + pixel[3] + 2) / 4;
            expected.setPixel(column, row, qRgb(int(grey), int(grey), int(grey)));
        }
    }

    // Clip points with w = 1 that land on the corners.
    auto toClip = [&](QPointF p) {
        return QVector3D(float(p.x() / size.width() * 2 - 1), float(1 - p.y() / size.height() * 2),
                         0);
    };
    for (const SoftwareRasterizer::Path path : SoftwareRasterizer::availablePaths()) {
        SoftwareRasterizer r;
        r.setPath(path);
        r.resize(size);
        r.clear(0xFFFFFFFFu);
        for (const QPolygonF &corners : triangles) {
            Mesh3D mesh;
            for (const QPointF &corner : corners)
                mesh.vertices.push_back(toClip(corner));
            mesh.triangles.push_back({0, 1, 2});
            // Drawn the way it faces: negative area on the screen faces the camera.
            const QPointF a = corners[0], b = corners[1], c = corners[2];
            const double area =
                (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
            r.drawMesh(mesh, QMatrix4x4(), Colour, area > 0);
        }
        r.resolve();
        for (int row = 0; row < size.height(); ++row)
            for (int column = 0; column < size.width(); ++column)
                QVERIFY2(r.image().pixel(column, row) == expected.pixel(column, row),
                         qPrintable(QString("path %1, pixel (%2, %3): %4, expected %5")
                                        .arg(int(path))
                                        .arg(column)
                                        .arg(row)
                                        .arg(r.image().pixel(column, row), 8, 16)
                                        .arg(expected.pixel(column, row), 8, 16)));
    }
}

void TestRasterizer::resolvesEachPixelToItsSamplesMean_data()
{
    QTest::addColumn<quint32>("background");
    QTest::addColumn<quint32>("colour"); // opaque, so a covered sample takes it as it is
    QTest::newRow("every channel different") << 0xFF804010u << 0xFF10C083u;
    QTest::newRow("white over black") << 0xFF000000u << 0xFFFFFFFFu;
    QTest::newRow("over a transparent background") << 0x00FF7F01u << 0xFF3070B0u;
}

// Each pixel is its samples' mean, channel by channel, rounded to nearest and made opaque,
// whether all four samples are alike or only some are covered. The channels differ, so a
// channel summed into its neighbour or taken from the wrong sample shows.
void TestRasterizer::resolvesEachPixelToItsSamplesMean()
{
    QFETCH(quint32, background);
    QFETCH(quint32, colour);
    const QSize size(40, 24);
    auto mean = [&](int covered) {
        quint32 pixel = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const quint32 c = (colour >> shift) & 0xFF, b = (background >> shift) & 0xFF;
            pixel |= ((quint32(covered) * c + quint32(4 - covered) * b + 2) / 4) << shift;
        }
        return pixel;
    };
    // Edges at slopes that cut through pixels at every fraction.
    Mesh3D triangle;
    triangle.vertices = {{-0.93f, -0.87f, 0}, {0.89f, -0.41f, 0}, {-0.17f, 0.95f, 0}};
    triangle.triangles = {{0, 1, 2}};
    for (const SoftwareRasterizer::Path path : SoftwareRasterizer::availablePaths()) {
        SoftwareRasterizer r;
        r.setPath(path);
        r.resize(size);
        r.clear(background);
        r.drawMesh(triangle, QMatrix4x4(), colour, false);
        r.drawMesh(triangle, QMatrix4x4(), colour, true);
        r.resolve();
        std::array<int, 5> seen{};
        for (int row = 0; row < size.height(); ++row)
            for (int column = 0; column < size.width(); ++column) {
                const QRgb pixel = r.image().pixel(column, row);
                int covered = 0;
                while (covered <= 4 && mean(covered) != pixel)
                    ++covered;
                QVERIFY2(covered <= 4, qPrintable(QString("path %1, pixel (%2, %3): %4")
                                                      .arg(int(path))
                                                      .arg(column)
                                                      .arg(row)
                                                      .arg(pixel, 8, 16)));
                ++seen[std::size_t(covered)];
            }
        for (std::size_t covered = 0; covered <= 4; ++covered)
            QVERIFY2(seen[covered] > 0,
                     qPrintable(
                         QString("path %1: no pixel with %2 samples").arg(int(path)).arg(covered)));
    }
}

void TestRasterizer::sharedEdgesDrawOnce()
{
    // A square over an 8 x 8 image, cut along the line y = x - 0.25 (in pixels), which passes
    // exactly through the first sample of every pixel on the diagonal. In a translucent colour,
    // a sample drawn by both triangles would come out darker, one drawn by neither white.
    auto ndc = [](double px, double py) {
        return QVector3D(float(px / 4 - 1), float(1 - py / 4), 0);
    };
    Mesh3D square;
    square.vertices = {ndc(-1, -1.25), ndc(9, -1.25), ndc(9, 8.75), ndc(-1, 8.75)};
    square.triangles = {{0, 2, 1}, {0, 3, 2}}; // both facing the viewer
    SoftwareRasterizer rasterizer;
    rasterizer.resize({8, 8});
    rasterizer.clear(0xFFFFFFFFu);
    rasterizer.drawMesh(square, QMatrix4x4(), 0x800000FFu, false);
    rasterizer.resolve();
    const QImage &image = rasterizer.image();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(image.pixel(x, y), qRgb(127, 127, 255));
}

QTEST_MAIN(TestRasterizer)
#include "tst_rasterizer.moc"
