// The rasteriser's vector paths (SSE2, and AVX2 where the processor has it) against the portable
// reference, on triangles chosen to reach each of the vector paths' cases: the 32-bit and 64-bit
// edge functions, flat edges, translucent colours, equal depths, clipping at the planes and the
// guard band, runs that start and end on partly covered pixels, and runs of odd and even length.
// Each must give the same image as the reference, bit for bit, frame after frame (the kept
// buffers carry each frame into the next).

#include "rasterizer.h"

#include <QTest>

#include <random>

class TestRasterizer : public QObject
{
    Q_OBJECT

private slots:
    void vectorPathsMatchPortable_data();
    void vectorPathsMatchPortable();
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

QTEST_MAIN(TestRasterizer)
#include "tst_rasterizer.moc"
