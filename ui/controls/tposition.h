#pragma once

#include <QObject>

// A pair of coordinates held by a control as one property ("Scale"), so that a stored value or
// an animation can name one component by a path such as "Scale.X".
class TPosition : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double X READ X WRITE setX NOTIFY Changed)
    Q_PROPERTY(double Y READ Y WRITE setY NOTIFY Changed)

public:
    explicit TPosition(double x = 0, double y = 0, QObject *parent = nullptr);

    double X() const { return m_x; }
    double Y() const { return m_y; }
    void setX(double x);
    void setY(double y);

signals:
    void Changed();

private:
    double m_x = 0;
    double m_y = 0;
};
