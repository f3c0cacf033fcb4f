// The preview scenes without the window: camera, meshes, shape transforms, and when the viewports
// draw. It also runs at a device pixel ratio of 2 (see tests/CMakeLists.txt).

#include "designcamera.h"
#include "mesh3d.h"
#include "previewfixture.h"
#include "propertypath.h"
#include "tcolormaterialsource.h"
#include "tdisk.h"
#include "tsphere.h"
#include "tviewport3d.h"

#include <QtTest>

#include <cmath>
#include <memory>

using namespace previewfixture;

namespace {

// Returns the cross product of (b - a) and (c - a) without normalising it. By the right-hand rule
// it points towards a viewer who sees a, b, c counter-clockwise, so its direction follows the
// triangle's winding, and the tests below check only its sign.
QVector3D outwardNormal(const Mesh3D &mesh, const std::array<quint32, 3> &t)
{
    const QVector3D a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
    return QVector3D::crossProduct(b - a, c - a);
}

} // namespace

// Qt Test runs each private slot as a test case. A slot ending in _data supplies the rows that the
// slot of the same name fetches with QFETCH.
class TestPreviewScene : public QObject
{
    Q_OBJECT

private slots:
    // Camera
    void projection_data();
    void projection();
    void scaleAtDepth();

    // Meshes and transforms
    void sphereMesh();
    void sphereSubdivisionClamps_data();
    void sphereSubdivisionClamps();
    void diskMesh();
    void diskHeightIsFixed();
    void transformOrder();
    void storedOrientation();
    void badQuaternionText_data();
    void badQuaternionText();

    // When drawing happens
    void drawsOnlyWhenSomethingChanged();
    void paintReusesTheImage();
};

// Expected points are in logical pixels. The divider's ends are symmetric about its centre: 350
// units at 0.5432 pixels per unit (see scaleAtDepth) is 190.1 pixels, and 292.5 ± 190.1 gives
// 102.4 and 482.6.
void TestPreviewScene::projection_data()
{
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<QVector3D>("point");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("origin") << PreviewSize << QVector3D(0, 0, 0) << QPointF(272.5, 72.5);
    // A negative y lands above the origin's row 72.5, so scene y grows downwards in the picture.
    QTest::newRow("Sphere2 position")
        << PreviewSize << QVector3D(0, -0.600487232208252f, 0) << QPointF(272.5, 67.5);
    QTest::newRow("Sphere1 position")
        << PreviewSize
        << QVector3D(-13.29227161407471f, -0.6487817764282227f, -0.000001907348632813f)
        << QPointF(154.9, 67.1);
    // The divider's disk: 700 wide, its far and near edges 0.42 above and 0.53 below the centre.
    QTest::newRow("divider centre") << DividerSize << QVector3D(0, 0, 0) << QPointF(292.5, 4.5);
    // The far edge (z = 2.5) lies 0.42 pixels above the centre and the near edge 0.53 below:
    // perspective makes the nearer half larger.
    QTest::newRow("disk far edge") << DividerSize << QVector3D(0, 0, 2.5f) << QPointF(292.5, 4.08);
    QTest::newRow("disk near edge")
        << DividerSize << QVector3D(0, 0, -2.5f) << QPointF(292.5, 5.03);
    QTest::newRow("disk left end") << DividerSize << QVector3D(-350, 0, 0) << QPointF(102.4, 4.5);
    QTest::newRow("disk right end") << DividerSize << QVector3D(350, 0, 0) << QPointF(482.6, 4.5);
}

void TestPreviewScene::projection()
{
    QFETCH(QSizeF, viewport);
    QFETCH(QVector3D, point);
    QFETCH(QPointF, expected);
    const QPointF p = DesignCamera::project(point, viewport);
    // A 0.05 pixel tolerance on each axis is enough for the two-decimal figures of the disk's
    // edges.
    QVERIFY2(std::abs(p.x() - expected.x()) < 0.05 && std::abs(p.y() - expected.y()) < 0.05,
             qPrintable(QString("drawn at (%1, %2)").arg(p.x()).arg(p.y())));
}

void TestPreviewScene::scaleAtDepth()
{
    // One unit at the origin: height * cot(22.5 deg) / 40 pixels.
    auto across = [](QSizeF viewport, QVector3D a, QVector3D b) {
        return DesignCamera::project(b, viewport).x() - DesignCamera::project(a, viewport).x();
    };
    QCOMPARE_LE(std::abs(across(PreviewSize, {0, 0, 0}, {1, 0, 0}) - 8.7515), 0.001);
    QCOMPARE_LE(std::abs(across(DividerSize, {0, 0, 0}, {1, 0, 0}) - 0.5432), 0.0001);
    // Sphere2's height of 5 units at its depth: about 44 pixels.
    const double five = across(PreviewSize, {-2.5f, -0.6f, 0}, {2.5f, -0.6f, 0});
    QVERIFY2(std::abs(five - 44.2) < 0.2, qPrintable(QString::number(five)));
}

void TestPreviewScene::sphereMesh()
{
    // 16 axes and 12 bands give 2 poles plus 11 rings of 16 vertices (178). The triangles are a
    // 16-triangle fan at each pole plus 10 bands of 16 quads, two triangles each (352), which fits
    // 2 × axes × (bands − 1).
    const Mesh3D mesh = SphereMesh(16, 12);
    QCOMPARE(mesh.vertices.size(), std::size_t(2 + 11 * 16));
    QCOMPARE(mesh.triangles.size(), std::size_t(2 * 16 + 2 * 16 * 10));
    // Each vertex lies on radius 0.5, a unit-diameter mesh that Width, Height and Depth then
    // scale.
    for (const QVector3D &v : mesh.vertices)
        QVERIFY(std::abs(v.length() - 0.5f) < 1e-6f);
    QCOMPARE(mesh.vertices.front(), QVector3D(0, -0.5f, 0)); // poles on the y axis
    QCOMPARE(mesh.vertices.back(), QVector3D(0, 0.5f, 0));
    // For a sphere centred on the origin, a triangle's centroid points outwards, so a positive dot
    // product with the winding normal means the triangle faces out.
    for (const auto &t : mesh.triangles) {
        const QVector3D centre =
            (mesh.vertices[t[0]] + mesh.vertices[t[1]] + mesh.vertices[t[2]]) / 3;
        QVERIFY2(QVector3D::dotProduct(outwardNormal(mesh, t), centre) > 0,
                 "a triangle is wound inwards");
    }
}

// Axes are clamped to 3..50 and bands to 2..50, so a negative count behaves like zero.
void TestPreviewScene::sphereSubdivisionClamps_data()
{
    QTest::addColumn<int>("axes");
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("expectedAxes");
    QTest::addColumn<int>("expectedBands");
    QTest::newRow("0, 0") << 0 << 0 << 3 << 2;
    QTest::newRow("-5, 1") << -5 << 1 << 3 << 2;
    QTest::newRow("3, 2") << 3 << 2 << 3 << 2;
    QTest::newRow("50, 50") << 50 << 50 << 50 << 50;
    QTest::newRow("51, 1000000") << 51 << 1000000 << 50 << 50;
}

void TestPreviewScene::sphereSubdivisionClamps()
{
    QFETCH(int, axes);
    QFETCH(int, bands);
    QFETCH(int, expectedAxes);
    QFETCH(int, expectedBands);
    TSphere sphere;
    sphere.setSubdivisionsAxes(axes);
    sphere.setSubdivisionsHeight(bands);
    QCOMPARE(sphere.SubdivisionsAxes(), expectedAxes);
    QCOMPARE(sphere.SubdivisionsHeight(), expectedBands);
    // For example, the clamped 3 axes and 2 bands give 2 × 3 × 1 = 6 triangles: two pole fans of
    // three around a single ring.
    QCOMPARE(sphere.mesh().triangles.size(), std::size_t(2 * expectedAxes * (expectedBands - 1)));
}

void TestPreviewScene::diskMesh()
{
    // With rings = 1 the count is 2 × 16 × 1 = 32, one 16-triangle fan per face. With rings = 3 it
    // is 160.
    for (int rings : {1, 3}) {
        const Mesh3D mesh = DiskMesh(16, rings);
        QCOMPARE(mesh.triangles.size(), std::size_t(2 * 16 * (2 * rings - 1)));
        float rim = 0;
        for (const QVector3D &v : mesh.vertices) {
            QCOMPARE(v.y(), 0.0f);
            rim = std::max(rim, v.length());
        }
        QVERIFY(std::abs(rim - 0.5f) < 1e-6f);
        // A face on each side: as many triangles facing -y as +y, none edge-on.
        int up = 0, down = 0;
        // A negative y normal is counted as up, matching the screen, where negative y is higher.
        // Counting a zero normal would hide an edge-on triangle, which is why it is rejected
        // first.
        for (const auto &t : mesh.triangles) {
            const float ny = outwardNormal(mesh, t).y();
            QVERIFY(ny != 0);
            (ny < 0 ? up : down)++;
        }
        QCOMPARE(up, down);
    }
    // A disk keeps at least 3 axes and at least 1 cap ring.
    TDisk disk;
    disk.setSubdivisionsAxes(2);
    disk.setSubdivisionsCap(0);
    QCOMPARE(disk.SubdivisionsAxes(), 3);
    QCOMPARE(disk.SubdivisionsCap(), 1);
}

void TestPreviewScene::diskHeightIsFixed()
{
    TDisk disk;
    QCOMPARE(disk.Height(), 0.001);
    // 0.001000000047497451 is 0.001 rounded to single precision and widened back to double. The
    // getter still returns exactly 0.001, as it does for any height.
    disk.setHeight(0.001000000047497451); // as the form definition stores it
    QCOMPARE(disk.Height(), 0.001);
    disk.setHeight(5);
    QCOMPARE(disk.Height(), 0.001);
}

void TestPreviewScene::transformOrder()
{
    // Size, then scale, then rotation, then position: (0.5, 0, 0) becomes (0.5 * 2 * 3, 0, 0),
    // turned 90 degrees about z to (0, 3, 0), moved to (10, 3, 0).
    TSphere sphere;
    sphere.setWidth(2);
    sphere.setHeight(4);
    sphere.Scale()->setX(3);
    sphere.RotationAngle()->setZ(90);
    sphere.Position()->setX(10);
    const QMatrix4x4 m = sphere.modelMatrix();
    auto near = [](QVector3D a, QVector3D b) { return (a - b).length() < 1e-5f; };
    QVERIFY(near(m.map(QVector3D(0.5f, 0, 0)), QVector3D(10, 3, 0)));
    QVERIFY(near(m.map(QVector3D(0, 0.5f, 0)), QVector3D(8, 0, 0)));
    QVERIFY(near(m.map(QVector3D(0, 0, 0.5f)), QVector3D(10, 0, 0.5f)));
}

void TestPreviewScene::storedOrientation()
{
    TSphere sphere;
    sphere.RotationAngle()->setX(329.1461791992188);
    sphere.RotationAngle()->setY(32.78452682495117);
    const QQuaternion fromAngles = sphere.orientation();
    sphere.setQuanternion(StoredQuaternion);
    const QQuaternion stored = sphere.orientation();

    // The quaternion replaces the rotation composed from the angles, which differs by about
    // 17.5 degrees; the angles stay.
    const float dot = std::abs(QQuaternion::dotProduct(fromAngles, stored));
    const double difference = 2 * std::acos(std::min(1.0f, dot)) * 180 / M_PI;
    QVERIFY2(std::abs(difference - 17.5) < 0.1, qPrintable(QString::number(difference)));
    QCOMPARE(sphere.RotationAngle()->X(), 329.1461791992188);
    QCOMPARE(sphere.RotationAngle()->Y(), 32.78452682495117);

    // The sphere's own axes in the scene.
    auto near = [](QVector3D a, QVector3D b) { return (a - b).length() < 2e-4f; };
    // These are the columns of the stored rotation: where each local axis ends up.
    QVERIFY(near(stored.rotatedVector({1, 0, 0}), QVector3D(0.8406f, 0.0057f, -0.5416f)));
    QVERIFY(near(stored.rotatedVector({0, 1, 0}), QVector3D(-0.2817f, 0.8586f, -0.4283f)));
    QVERIFY(near(stored.rotatedVector({0, 0, 1}), QVector3D(0.4626f, 0.5126f, 0.7234f)));

    // Read back in the same form; an angle set later composes the rotation again.
    TSphere copy;
    // Quanternion() gives text that setQuanternion reads back to the same rotation, up to sign.
    copy.setQuanternion(sphere.Quanternion());
    QVERIFY(std::abs(QQuaternion::dotProduct(copy.orientation(), stored)) > 1 - 1e-6f);
    // Writing Z's current value, 0, counts as no change, so the stored quaternion survives
    // exactly.
    sphere.RotationAngle()->setZ(0.0);
    QVERIFY(sphere.orientation() == stored); // no change, no composing
    // 1e-9 is a change, so the rotation is recomposed from the angles. That tiny angle leaves it
    // equal to fromAngles within the tolerance.
    sphere.RotationAngle()->setZ(1e-9);
    QVERIFY(std::abs(QQuaternion::dotProduct(sphere.orientation(), fromAngles)) > 1 - 1e-6f);
}

// Each row must be rejected without touching the orientation, including the zero quaternion, which
// has no direction, and non-finite or overflowing parts.
void TestPreviewScene::badQuaternionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("three numbers") << "(0.1,0.2,0.3)";
    QTest::newRow("five numbers") << "(0.1,0.2,0.3,0.4,0.5)";
    QTest::newRow("no parentheses") << "0.1,0.2,0.3,0.4";
    QTest::newRow("decimal comma") << "(0,1;0,2;0,3;0,4)";
    QTest::newRow("letters") << "(a,b,c,d)";
    QTest::newRow("zero") << "(0,0,0,0)";
    QTest::newRow("nan") << "(nan,0,0,1)";
    QTest::newRow("inf") << "(inf,0,0,1)";
    QTest::newRow("huge") << "(1e300,0,0,1)";
}

void TestPreviewScene::badQuaternionText()
{
    QFETCH(QString, text);
    TSphere sphere;
    sphere.setQuanternion(StoredQuaternion);
    const QQuaternion before = sphere.orientation();
    sphere.setQuanternion(text);
    QCOMPARE(sphere.orientation(), before);
}

void TestPreviewScene::drawsOnlyWhenSomethingChanged()
{
    Preview preview;
    // sceneImage draws only when something has changed since the last drawing; renderCount counts
    // those drawings.
    QCOMPARE(preview.viewport.renderCount(), 0); // building the scene draws nothing
    const QImage first = preview.viewport.sceneImage();
    QCOMPARE(preview.viewport.renderCount(), 1);
    preview.viewport.sceneImage();
    QCOMPARE(preview.viewport.renderCount(), 1);

    // The current colour again: nothing to draw.
    preview.material1->setColor(TAlphaColors::claYellow);
    preview.sphere1->setWidth(10);
    preview.sphere2->Scale()->setX(1);
    preview.viewport.sceneImage();
    QCOMPARE(preview.viewport.renderCount(), 1);

    // A material that no shape of this viewport uses, alone or in the scene's own tree.
    TColorMaterialSource unused;
    unused.setColor(TAlphaColors::claBlue);
    // Parented inside the scene's own object tree, yet no shape names it as its material source.
    auto *unnamed = new TColorMaterialSource(preview.sphere1);
    unnamed->setObjectName("NoShapeNamesThis");
    unnamed->setColor(TAlphaColors::claBlue);
    preview.viewport.sceneImage();
    QCOMPARE(preview.viewport.renderCount(), 1);

    // Several changes, one drawing.
    preview.material1->setColor(TAlphaColors::claBlue);
    preview.material2->setColor(0x800000FFu);
    preview.sphere1->setWidth(20);
    const QImage changed = preview.viewport.sceneImage();
    QCOMPARE(preview.viewport.renderCount(), 2);
    QVERIFY(changed != first);

    // Back to the start: the kept buffers give the same picture as a fresh drawing.
    preview.material1->setColor(TAlphaColors::claYellow);
    preview.material2->setColor(TAlphaColors::claRosybrown);
    preview.sphere1->setWidth(10);
    // This call is the third drawing, which is why hiding Sphere2 next brings the count to 4.
    QCOMPARE(preview.viewport.sceneImage(), first);

    // A hidden shape draws nothing, so its changes need no drawing; hiding it does.
    preview.sphere2->setVisible(false);
    preview.viewport.sceneImage();
    QCOMPARE(preview.viewport.renderCount(), 4);
    preview.sphere2->setWidth(7);
    preview.material2->setColor(TAlphaColors::claBlue);
    preview.viewport.sceneImage();
    QCOMPARE(preview.viewport.renderCount(), 4);
    preview.sphere2->setVisible(true);
    preview.viewport.sceneImage();
    QCOMPARE(preview.viewport.renderCount(), 5);

    // A resize makes a new drawing, sized in device pixels.
    preview.viewport.resize(300, 100);
    QCOMPARE(preview.viewport.sceneImage().size(),
             QSize(300, 100) * preview.viewport.devicePixelRatioF());
    QCOMPARE(preview.viewport.renderCount(), 6);
}

void TestPreviewScene::paintReusesTheImage()
{
    // Showing the window paints the viewport, which makes the first drawing. QTRY_COMPARE polls
    // because that paint arrives through the event loop.
    QWidget window;
    window.resize(600, 200);
    Preview preview;
    preview.viewport.setParent(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(preview.viewport.renderCount(), 1);
    // repaint() and update() paint the kept image again without drawing the scene.
    preview.viewport.repaint();
    QCOMPARE(preview.viewport.renderCount(), 1);
    preview.viewport.update();
    QTest::qWait(50);
    QCOMPARE(preview.viewport.renderCount(), 1);
    // A change asks for a paint by itself.
    preview.sphere2->Scale()->setX(-3);
    QTRY_COMPARE(preview.viewport.renderCount(), 2);
    preview.viewport.setParent(nullptr);
}

// QTEST_MAIN creates the application object that the widgets need, then runs every private slot in
// turn.
QTEST_MAIN(TestPreviewScene)
#include "tst_previewscene.moc"
