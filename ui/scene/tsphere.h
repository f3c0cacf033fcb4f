#pragma once

#include "tshape3d.h"

// A latitude-longitude sphere of diameter 1 before its size is applied.
//
// Besides RotationAngle, a sphere can take its orientation as a quaternion in text form
// ("Quanternion", spelled as the form definition stores it). Whichever of the two is set last
// decides the orientation; the angles are kept as they were.
class TSphere : public TShape3D
{
    Q_OBJECT
    Q_PROPERTY(QString Quanternion READ Quanternion WRITE setQuanternion NOTIFY Changed)
    Q_PROPERTY(int SubdivisionsAxes READ SubdivisionsAxes WRITE setSubdivisionsAxes NOTIFY Changed)
    Q_PROPERTY(
        int SubdivisionsHeight READ SubdivisionsHeight WRITE setSubdivisionsHeight NOTIFY Changed)

public:
    explicit TSphere(QObject *parent = nullptr);

    // "(x,y,z,w)": w is the real part; "." is the decimal point whatever the locale. The
    // quaternion is normalised. Text that is not four finite numbers in that form, or a zero
    // quaternion, is ignored and the orientation stays as it was.
    // Ex: "(-0.254286378622055,0.271404653787613,0.0776773020625114,0.925010979175568)"
    QString Quanternion() const;
    void setQuanternion(const QString &text);

    // Segments around the poles' axis, clamped to 3..50.
    int SubdivisionsAxes() const { return m_axes; }
    void setSubdivisionsAxes(int axes);
    // Bands from pole to pole, clamped to 2..50.
    int SubdivisionsHeight() const { return m_bands; }
    void setSubdivisionsHeight(int bands);

protected:
    Mesh3D buildMesh() const override;

private:
    int m_axes = 16;
    int m_bands = 12;
};
