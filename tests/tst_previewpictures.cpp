// The pictures that the preview's viewports draw: colours, sizes, depth and blending, the divider,
// and what odd values draw. Every check works in the viewport's own (logical) pixels, so the
// suite also runs at a device pixel ratio of 2 (see tests/CMakeLists.txt).

#include "designcamera.h"
#include "pixelcount.h"
#include "previewfixture.h"
#include "propertypath.h"
#include "rasterizer.h"
#include "tcolormaterialsource.h"
#include "tdisk.h"
#include "tsphere.h"
#include "tviewport3d.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace previewfixture;

namespace {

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

bool sameColor(QRgb a, QRgb b, int tolerance = 0)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class TestPreviewPictures : public QObject
{
    Q_OBJECT

private slots:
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
    void everyPathAgrees_data();
    void everyPathAgrees();
};

void TestPreviewPictures::previewColours()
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

void TestPreviewPictures::sphere2Diameter()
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

void TestPreviewPictures::translucentColours_data()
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

void TestPreviewPictures::translucentColours()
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

void TestPreviewPictures::depthAndBlending_data()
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

void TestPreviewPictures::depthAndBlending()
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

void TestPreviewPictures::equalDepthPasses()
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

void TestPreviewPictures::zeroScaleDrawsNothing()
{
    Preview preview(50, 0);
    const QImage withScaleZero = preview.viewport.sceneImage();
    preview.sphere2->setVisible(false);
    QCOMPARE(preview.viewport.sceneImage(), withScaleZero);
}

void TestPreviewPictures::mirroredSphereShowsItsNearSide()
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

void TestPreviewPictures::stretchedSphereReachesPastTheCamera()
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

void TestPreviewPictures::divider()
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

void TestPreviewPictures::imageAtDevicePixelRatio()
{
    Preview preview;
    const qreal dpr = preview.viewport.devicePixelRatioF();
    const QImage &image = preview.viewport.sceneImage();
    QCOMPARE(image.devicePixelRatio(), dpr);
    QCOMPARE(image.size(), (PreviewSize * dpr).toSize());
    QCOMPARE(image.format(), QImage::Format_RGB32);
}

void TestPreviewPictures::missingMaterialDrawsRed()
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

void TestPreviewPictures::nonFiniteValuesDrawNoGarbage_data()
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

void TestPreviewPictures::nonFiniteValuesDrawNoGarbage()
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

void TestPreviewPictures::everyPathAgrees_data()
{
    QTest::addColumn<qreal>("pixelRatio");
    QTest::newRow("1x") << qreal(1);
    QTest::newRow("2x") << qreal(2);
}

void TestPreviewPictures::everyPathAgrees()
{
    QFETCH(qreal, pixelRatio);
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
    const QSize size = (PreviewSize * pixelRatio).toSize();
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

QTEST_MAIN(TestPreviewPictures)
#include "tst_previewpictures.moc"
