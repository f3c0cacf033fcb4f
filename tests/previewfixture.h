/*
 * Builds the preview scene for the drawing tests: a 3D viewport of a fixed size holding two
 * spheres, each with a colour material source that it names by the object name the material
 * receives just after. The constructor sets every position, angle and size first and calls Loaded
 * on both spheres last. Its two parameters change only the first sphere's width and the second
 * sphere's x scale, so a test can draw the scene at other animation values. rgb formats a colour
 * for the tests' messages.
 */
#pragma once

// The preview scene as the form definition builds it, for the tests that draw it.

#include "tcolormaterialsource.h"
#include "tsphere.h"
#include "tviewport3d.h"

#include <QSizeF>
#include <QString>
#include <QtGui/qrgb.h>

namespace previewfixture {

inline constexpr QSizeF PreviewSize(545, 145);
inline constexpr QSizeF DividerSize(585, 9);

inline const QString StoredQuaternion =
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

        // Called only once both spheres have their geometry and material sources in place.
        sphere1->Loaded();
        sphere2->Loaded();
    }
};

// Gives red, green and blue only, with alpha left out: 0xFF102030 gives "(16, 32, 48)".
inline QString rgb(QRgb c)
{
    return QString::asprintf("(%d, %d, %d)", qRed(c), qGreen(c), qBlue(c));
}

} // namespace previewfixture
