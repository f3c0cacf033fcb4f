#pragma once

#include <QObject>
#include <QVector3D>

// Three coordinates held by a 3D object as one property ("Position", "Scale", "RotationAngle"),
// so that a stored value or an animation can name one component by a path such as "Scale.X".
class TPosition3D : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double X READ X WRITE setX NOTIFY Changed)
    Q_PROPERTY(double Y READ Y WRITE setY NOTIFY Changed)
    Q_PROPERTY(double Z READ Z WRITE setZ NOTIFY Changed)

public:
    explicit TPosition3D(double x = 0, double y = 0, double z = 0, QObject *parent = nullptr);

    double X() const { return m_x; }
    double Y() const { return m_y; }
    double Z() const { return m_z; }
    void setX(double x);
    void setY(double y);
    void setZ(double z);
    QVector3D toVector3D() const;

signals:
    void Changed();

private:
    void set(double &coordinate, double value);

    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
};
