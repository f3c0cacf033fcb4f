// The preview scenes without the window: camera, meshes, shape transforms, and the pictures that
// the viewports draw. Every picture check works in the viewport's own (logical) pixels, so the
// suite also runs at a device pixel ratio of 2 (see tests/CMakeLists.txt).

#include "designcamera.h"
#include "mesh3d.h"
#include "pixelcount.h"
#include "propertypath.h"
#include "rasterizer.h"
#include "tcolormaterialsource.h"
#include "tdisk.h"
#include "tsphere.h"
#include "tviewport3d.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr QSizeF PreviewSize(545, 145);
constexpr QSizeF DividerSize(585, 9);

const QString StoredQuaternion =
    QStringLiteral("(-0.254286378622055,0.271404653787613,0.0776773020625114,0.925010979175568)");

// The preview as the form definition builds it, with the spheres at chosen animation values.
struct Preview
{
    TViewport3D viewport;
    TSphere *sphere1 = nullptr;
    TSphere *sphere2 = nullptr;
    TColorMaterialSource *material1 = nullptr;
    TColorMaterialSource *material2 = nullptr;

    explicit Preview(double width1 = 10, double scaleX2 = 1)
    {
        viewport.resize(PreviewSize.toSize());
        sphere1 = new TSphere(&viewport);
        sphere1->Position()->setX(-13.29227161407471);
        sphere1->Position()->setY(-0.6487817764282227);
        sphere1->Position()->setZ(-0.000001907348632813);
        sphere1->RotationAngle()->setX(329.1461791992188);
        sphere1->RotationAngle()->setY(32.78452682495117);
        sphere1->setWidth(width1);
        sphere1->setHeight(10);
        sphere1->setDepth(10);
        sphere1->setQuanternion(StoredQuaternion);
        sphere1->setMaterialSource("ColorMaterialSource1");
        material1 = new TColorMaterialSource(sphere1);
        material1->setObjectName("ColorMaterialSource1");
        material1->setColor(TAlphaColors::claYellow);

        sphere2 = new TSphere(&viewport);
        sphere2->Position()->setY(-0.600487232208252);
        sphere2->setWidth(5);
        sphere2->setHeight(5);
        sphere2->setDepth(5);
        sphere2->Scale()->setX(scaleX2);
        sphere2->setMaterialSource("ColorMaterialSource2");
        material2 = new TColorMaterialSource(sphere2);
        material2->setObjectName("ColorMaterialSource2");
        material2->setColor(TAlphaColors::claRosybrown);

        sphere1->Loaded();
        sphere2->Loaded();
    }
};

// Two spheres of diameter 5 and 3 on the line of sight through the origin, for depth and
// blending checks: the small one at z = `z2` (negative is towards the viewer).
struct TwoSpheres
{
    TViewport3D viewport;
    TSphere *back = new TSphere(&viewport);
    TSphere *front = new TSphere(&viewport);
    TColorMaterialSource *backMaterial = new TColorMaterialSource(&viewport);
    TColorMaterialSource *frontMaterial = new TColorMaterialSource(&viewport);

    TwoSpheres(quint32 backColor, quint32 frontColor, double z2)
    {
        viewport.resize(PreviewSize.toSize());
        backMaterial->setObjectName("back");
        frontMaterial->setObjectName("front");
        backMaterial->setColor(backColor);
        frontMaterial->setColor(frontColor);
        for (TSphere *s : {back, front}) {
            s->setMaterialSource(s == back ? "back" : "front");
            s->Loaded();
        }
        back->setWidth(5);
        back->setHeight(5);
        back->setDepth(5);
        front->setWidth(3);
        front->setHeight(3);
        front->setDepth(3);
        front->Position()->setZ(z2);
    }
};

QString rgb(QRgb c)
{
    return QString::asprintf("(%d, %d, %d)", qRed(c), qGreen(c), qBlue(c));
}

bool sameColor(QRgb a, QRgb b, int tolerance = 0)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QVector3D outwardNormal(const Mesh3D &mesh, const std::array<quint32, 3> &t)
{
    const QVector3D a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
    return QVector3D::crossProduct(b - a, c - a);
}

} // namespace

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

    // Pictures
    void previewColours();
    void sphere2Diameter();
    void translucentColours_data();
    void translucentColours();
    void depthAndBlending_data();
    void depthAndBlending();
    void equalDepthPasses();
    void zeroScaleDrawsNothing();
    void mirroredSphereShowsItsNearSide();
    void stretchedSphereReachesPastTheCamera();
    void divider();
    void imageAtDevicePixelRatio();
    void missingMaterialDrawsRed();
    void nonFiniteValuesDrawNoGarbage_data();
    void nonFiniteValuesDrawNoGarbage();
    void sharedEdgesDrawOnce();
    void everyPathAgrees();

    // When drawing happens
    void drawsOnlyWhenSomethingChanged();
    void paintReusesTheImage();
};

void TestPreviewScene::projection_data()
{
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<QVector3D>("point");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("origin") << PreviewSize << QVector3D(0, 0, 0) << QPointF(272.5, 72.5);
    QTest::newRow("Sphere2 position")
        << PreviewSize << QVector3D(0, -0.600487232208252f, 0) << QPointF(272.5, 67.5);
    QTest::newRow("Sphere1 position")
        << PreviewSize
        << QVector3D(-13.29227161407471f, -0.6487817764282227f, -0.000001907348632813f)
        << QPointF(154.9, 67.1);
    // The divider's disk: 700 wide, its far and near edges 0.42 above and 0.53 below the centre.
    QTest::newRow("divider centre") << DividerSize << QVector3D(0, 0, 0) << QPointF(292.5, 4.5);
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
    const Mesh3D mesh = SphereMesh(16, 12);
    QCOMPARE(mesh.vertices.size(), std::size_t(2 + 11 * 16));
    QCOMPARE(mesh.triangles.size(), std::size_t(2 * 16 + 2 * 16 * 10));
    for (const QVector3D &v : mesh.vertices)
        QVERIFY(std::abs(v.length() - 0.5f) < 1e-6f);
    QCOMPARE(mesh.vertices.front(), QVector3D(0, -0.5f, 0)); // poles on the y axis
    QCOMPARE(mesh.vertices.back(), QVector3D(0, 0.5f, 0));
    for (const auto &t : mesh.triangles) {
        const QVector3D centre =
            (mesh.vertices[t[0]] + mesh.vertices[t[1]] + mesh.vertices[t[2]]) / 3;
        QVERIFY2(QVector3D::dotProduct(outwardNormal(mesh, t), centre) > 0,
                 "a triangle is wound inwards");
    }
}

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
    QCOMPARE(sphere.mesh().triangles.size(), std::size_t(2 * expectedAxes * (expectedBands - 1)));
}

void TestPreviewScene::diskMesh()
{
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
        for (const auto &t : mesh.triangles) {
            const float ny = outwardNormal(mesh, t).y();
            QVERIFY(ny != 0);
            (ny < 0 ? up : down)++;
        }
        QCOMPARE(up, down);
    }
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
    QVERIFY(near(stored.rotatedVector({1, 0, 0}), QVector3D(0.8406f, 0.0057f, -0.5416f)));
    QVERIFY(near(stored.rotatedVector({0, 1, 0}), QVector3D(-0.2817f, 0.8586f, -0.4283f)));
    QVERIFY(near(stored.rotatedVector({0, 0, 1}), QVector3D(0.4626f, 0.5126f, 0.7234f)));

    // Read back in the same form; an angle set later composes the rotation again.
    TSphere copy;
    copy.setQuanternion(sphere.Quanternion());
    QVERIFY(std::abs(QQuaternion::dotProduct(copy.orientation(), stored)) > 1 - 1e-6f);
    sphere.RotationAngle()->setZ(0.0);
    QVERIFY(sphere.orientation() == stored); // no change, no composing
    sphere.RotationAngle()->setZ(1e-9);
    QVERIFY(std::abs(QQuaternion::dotProduct(sphere.orientation(), fromAngles)) > 1 - 1e-6f);
}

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

void TestPreviewScene::previewColours()
{
    Preview preview;
    const QImage image = preview.viewport.sceneImage();
    const QPointF sphere1 =
        DesignCamera::project(preview.sphere1->Position()->toVector3D(), PreviewSize);
    const QPointF sphere2 =
        DesignCamera::project(preview.sphere2->Position()->toVector3D(), PreviewSize);
    QCOMPARE(rgb(pixelAt(image, sphere1)), rgb(TAlphaColors::claYellow));
    QCOMPARE(rgb(pixelAt(image, sphere2)), rgb(TAlphaColors::claRosybrown));
    for (QPointF corner : {QPointF(0, 0), QPointF(544, 0), QPointF(0, 144), QPointF(544, 144)})
        QCOMPARE(rgb(pixelAt(image, corner)), rgb(TAlphaColors::claWhite));
}

void TestPreviewScene::sphere2Diameter()
{
    // At Sphere2's depth 5 units are about 44 pixels; the 16-sided outline is a little smaller.
    Preview preview;
    preview.sphere1->setVisible(false);
    const QImage image = preview.viewport.sceneImage();
    const qreal dpr = image.devicePixelRatio();
    const int row = int(67.5 * dpr);
    int covered = 0;
    for (int x = 0; x < image.width(); ++x)
        covered += (image.pixel(x, row) | 0xFF000000u) == TAlphaColors::claRosybrown;
    QVERIFY2(covered / dpr > 42 && covered / dpr < 45.5,
             qPrintable(QString::number(covered / dpr)));
    // Centred on its position, to a pixel.
    int first = 0;
    while ((image.pixel(first, row) | 0xFF000000u) != TAlphaColors::claRosybrown)
        ++first;
    QVERIFY(std::abs((first + covered / 2.0) / dpr - 272.5) < 1);
}

void TestPreviewScene::translucentColours_data()
{
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QRgb>("expected");
    // Alpha 00 adds the colour to the white behind, which stays white.
    QTest::newRow("000000FF") << 0x000000FFu << qRgb(255, 255, 255);
    QTest::newRow("00FF0000") << 0x00FF0000u << qRgb(255, 255, 255);
    // Half the white behind plus the colour: light blue. Drawing the back faces as well would
    // halve the white twice.
    QTest::newRow("800000FF") << 0x800000FFu << qRgb(127, 127, 255);
    QTest::newRow("FF0000FF") << 0xFF0000FFu << qRgb(0, 0, 255);
    QTest::newRow("FFBC8F8F") << 0xFFBC8F8Fu << qRgb(0xBC, 0x8F, 0x8F);
}

void TestPreviewScene::translucentColours()
{
    QFETCH(quint32, color);
    QFETCH(QRgb, expected);
    Preview preview;
    preview.sphere1->setVisible(false);
    preview.material2->setColor(color);
    const QImage image = preview.viewport.sceneImage();
    const QRgb centre = pixelAt(image, {272.5, 67.5});
    QVERIFY2(sameColor(centre, expected, 1), qPrintable(rgb(centre)));
}

void TestPreviewScene::depthAndBlending_data()
{
    QTest::addColumn<quint32>("frontColor");
    QTest::addColumn<double>("z");
    QTest::addColumn<QRgb>("expected");
    // In front of the yellow sphere, an alpha-00 blue adds itself to the yellow: white.
    QTest::newRow("000000FF in front") << 0x000000FFu << -6.0 << qRgb(255, 255, 255);
    QTest::newRow("800000FF in front") << 0x800000FFu << -6.0 << qRgb(127, 127, 255);
    QTest::newRow("FF0000FF in front") << 0xFF0000FFu << -6.0 << qRgb(0, 0, 255);
    // Behind it, the depth test keeps the yellow whatever the colour.
    QTest::newRow("000000FF behind") << 0x000000FFu << 6.0 << qRgb(255, 255, 0);
    QTest::newRow("FF0000FF behind") << 0xFF0000FFu << 6.0 << qRgb(255, 255, 0);
}

void TestPreviewScene::depthAndBlending()
{
    QFETCH(quint32, frontColor);
    QFETCH(double, z);
    QFETCH(QRgb, expected);
    TwoSpheres scene(TAlphaColors::claYellow, frontColor, z);
    const QImage image = scene.viewport.sceneImage();
    const QPointF centre = DesignCamera::project(QVector3D(0, 0, float(z)), PreviewSize);
    const QRgb pixel = pixelAt(image, centre);
    QVERIFY2(sameColor(pixel, expected, 1), qPrintable(rgb(pixel)));
}

void TestPreviewScene::equalDepthPasses()
{
    // The same sphere twice: the second passes the depth test where it is exactly as near, so
    // its alpha-00 blue is added to the yellow everywhere.
    TwoSpheres scene(TAlphaColors::claYellow, 0x000000FFu, 0);
    scene.front->setWidth(5);
    scene.front->setHeight(5);
    scene.front->setDepth(5);
    const QImage image = scene.viewport.sceneImage();
    QCOMPARE(countPixels(image, TAlphaColors::claYellow), 0);
    QCOMPARE(rgb(pixelAt(image, {272.5, 72.5})), rgb(TAlphaColors::claWhite));
}

void TestPreviewScene::zeroScaleDrawsNothing()
{
    Preview preview(50, 0);
    const QImage withScaleZero = preview.viewport.sceneImage();
    preview.sphere2->setVisible(false);
    QCOMPARE(preview.viewport.sceneImage(), withScaleZero);
}

void TestPreviewScene::mirroredSphereShowsItsNearSide()
{
    // The small sphere cuts into the large one. Mirrored, it must still show its near side:
    // drawing its far side instead would lose part of it behind the large sphere.
    TwoSpheres scene(TAlphaColors::claYellow, TAlphaColors::claRosybrown, -1.5);
    const QImage plain = scene.viewport.sceneImage();
    QVERIFY(countPixels(plain, TAlphaColors::claRosybrown) > 0);
    scene.front->Scale()->setX(-1);
    QCOMPARE(scene.viewport.sceneImage(), plain);
    scene.front->Scale()->setY(-1);
    QCOMPARE(scene.viewport.sceneImage(), plain);
}

void TestPreviewScene::stretchedSphereReachesPastTheCamera()
{
    // At width 100 the sphere's near end passes behind the camera: it is cut at the near plane
    // and reaches from the upper left past the right edge.
    Preview preview(100, 1);
    preview.sphere2->setVisible(false);
    const QImage image = preview.viewport.sceneImage();
    const qreal dpr = image.devicePixelRatio();
    int left = image.width(), top = image.height();
    bool reachesRightEdge = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) == TAlphaColors::claYellow) {
                left = std::min(left, x);
                top = std::min(top, y);
                reachesRightEdge |= x == image.width() - 1;
            }
    QVERIFY(reachesRightEdge);
    QVERIFY2(left / dpr < 100 && top / dpr < 40, qPrintable(QString("%1, %2").arg(left).arg(top)));
}

void TestPreviewScene::divider()
{
    TViewport3D viewport;
    viewport.resize(DividerSize.toSize());
    auto *disk = new TDisk(&viewport);
    disk->setWidth(700);
    disk->setHeight(0.001000000047497451);
    disk->setDepth(5);
    disk->setSubdivisionsCap(1);
    disk->Loaded();
    const QImage image = viewport.sceneImage();
    const qreal dpr = image.devicePixelRatio();

    // A red line about a pixel thick, between 4.08 and 5.03 pixels from the top; white above
    // and below it.
    for (int y = 0; y < image.height(); ++y) {
        const bool nearLine = y + 1 > 4.0 * dpr && y < 5.1 * dpr;
        if (!nearLine) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y) | 0xFF000000u, TAlphaColors::claWhite);
        }
    }
    double thickness = 0; // red coverage down the middle column
    const int middle = image.width() / 2;
    for (int y = 0; y < image.height(); ++y)
        thickness += (255 - qGreen(image.pixel(middle, y))) / 255.0;
    QVERIFY2(std::abs(thickness / dpr - 0.95) < 0.1, qPrintable(QString::number(thickness / dpr)));
    for (int y = 0; y < image.height(); ++y)
        QCOMPARE(qRed(image.pixel(middle, y)), 255);

    // From about pixel 102 to 483; the 16-sided outline tapers to its ends.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) != TAlphaColors::claWhite) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    QVERIFY2(first / dpr > 100 && first / dpr < 110, qPrintable(QString::number(first / dpr)));
    QVERIFY2(last / dpr > 475 && last / dpr < 485, qPrintable(QString::number(last / dpr)));
    // At dpr 1 the middle of the line is one pure red row; towards the ends the outline is
    // thinner than the sample rows and the line fades.
    if (dpr == 1) {
        for (int x = 230; x < 355; ++x)
            QCOMPARE(image.pixel(x, 4) | 0xFF000000u, TAlphaColors::claRed);
    }
}

void TestPreviewScene::imageAtDevicePixelRatio()
{
    Preview preview;
    const qreal dpr = preview.viewport.devicePixelRatioF();
    const QImage &image = preview.viewport.sceneImage();
    QCOMPARE(image.devicePixelRatio(), dpr);
    QCOMPARE(image.size(), (PreviewSize * dpr).toSize());
    QCOMPARE(image.format(), QImage::Format_RGB32);
}

void TestPreviewScene::missingMaterialDrawsRed()
{
    Preview preview;
    preview.sphere1->setVisible(false);
    preview.sphere2->setMaterialSource("NoSuchMaterial");
    QCOMPARE(preview.sphere2->material(), nullptr);
    QCOMPARE(rgb(pixelAt(preview.viewport.sceneImage(), {272.5, 67.5})), rgb(TAlphaColors::claRed));
    // A material that goes away leaves the default behind.
    preview.sphere2->setMaterialSource("ColorMaterialSource1");
    QCOMPARE(rgb(pixelAt(preview.viewport.sceneImage(), {272.5, 67.5})),
             rgb(TAlphaColors::claYellow));
    delete preview.material1;
    QCOMPARE(rgb(pixelAt(preview.viewport.sceneImage(), {272.5, 67.5})), rgb(TAlphaColors::claRed));
}

void TestPreviewScene::nonFiniteValuesDrawNoGarbage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("Width NaN") << "Width" << std::nan("");
    QTest::newRow("Width inf") << "Width" << inf;
    QTest::newRow("Width -inf") << "Width" << -inf;
    QTest::newRow("Width 1e300") << "Width" << 1e300;
    QTest::newRow("Scale.X inf") << "Scale.X" << inf;
    QTest::newRow("Position.Z NaN") << "Position.Z" << std::nan("");
    QTest::newRow("Position.Z -1e30") << "Position.Z" << -1e30;
    QTest::newRow("RotationAngle.Y inf") << "RotationAngle.Y" << inf;
}

void TestPreviewScene::nonFiniteValuesDrawNoGarbage()
{
    // Values no form stores, but a property can be given: the drawing must neither crash nor
    // overflow (the sanitizer build checks), and the other sphere is drawn as before.
    QFETCH(QString, path);
    QFETCH(double, value);
    Preview preview;
    const QPointF sphere2 =
        DesignCamera::project(preview.sphere2->Position()->toVector3D(), PreviewSize);
    QVERIFY(resolvePropertyPath(preview.sphere1, path).write(value));
    const QImage image = preview.viewport.sceneImage();
    QCOMPARE(image.size(), (PreviewSize * preview.viewport.devicePixelRatioF()).toSize());
    QCOMPARE(rgb(pixelAt(image, sphere2)), rgb(TAlphaColors::claRosybrown));
}

void TestPreviewScene::sharedEdgesDrawOnce()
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
    rasterizer.clear(TAlphaColors::claWhite);
    rasterizer.drawMesh(square, QMatrix4x4(), 0x800000FFu, false);
    rasterizer.resolve();
    const QImage &image = rasterizer.image();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(rgb(image.pixel(x, y)), rgb(qRgb(127, 127, 255)));
}

void TestPreviewScene::everyPathAgrees()
{
    const std::vector<SoftwareRasterizer::Path> paths = SoftwareRasterizer::availablePaths();
    if (paths.size() < 2)
        QSKIP("this build has only the portable path");
    // The preview through a whole animation cycle, with a translucent Sphere2 so that blending
    // and equal depths are covered too, drawn by every path at once (the portable reference
    // first); the kept buffers carry each frame into the next.
    Preview preview;
    preview.material2->setColor(0x800000FFu);
    std::vector<SoftwareRasterizer> rasterizers(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        rasterizers[i].setPath(paths[i]);
    const QSize size = (PreviewSize * preview.viewport.devicePixelRatioF()).toSize();
    const QMatrix4x4 viewProjection = DesignCamera::viewProjectionMatrix(PreviewSize);
    for (double t = 0; t <= 20; t += 0.75) {
        const double forward = t <= 10 ? t / 10 : (20 - t) / 10;
        preview.sphere1->setWidth(100 * forward);
        preview.sphere2->Scale()->setX(-20 + 40 * forward);
        for (SoftwareRasterizer &r : rasterizers) {
            r.resize(size);
            r.clear(TAlphaColors::claWhite);
            for (const TShape3D *shape : preview.viewport.shapes())
                r.drawMesh(shape->mesh(), viewProjection * shape->modelMatrix(), shape->drawColor(),
                           shape->isMirrored());
            // Sphere2 once more, exactly as near as itself.
            const TSphere *again = preview.sphere2;
            r.drawMesh(again->mesh(), viewProjection * again->modelMatrix(), 0x40FF0000u,
                       again->isMirrored());
            r.resolve();
        }
        for (std::size_t i = 1; i < paths.size(); ++i)
            QVERIFY2(rasterizers[i].image() == rasterizers[0].image(),
                     qPrintable(QString("path %1 at %2 s").arg(int(paths[i])).arg(t)));
    }
}

void TestPreviewScene::drawsOnlyWhenSomethingChanged()
{
    Preview preview;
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

    preview.viewport.resize(300, 100);
    QCOMPARE(preview.viewport.sceneImage().size(),
             QSize(300, 100) * preview.viewport.devicePixelRatioF());
    QCOMPARE(preview.viewport.renderCount(), 6);
}

void TestPreviewScene::paintReusesTheImage()
{
    QWidget window;
    window.resize(600, 200);
    Preview preview;
    preview.viewport.setParent(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(preview.viewport.renderCount(), 1);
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

QTEST_MAIN(TestPreviewScene)
#include "tst_previewscene.moc"
