#pragma once

#include "alphacolors.h"

#include <QObject>

// A flat, unlit colour that shapes name as their material. The colour is an ARGB number used
// unchanged, alpha included: nothing forces it opaque, so a translucent colour lets the scene
// behind show through.
class TColorMaterialSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 Color READ Color WRITE setColor NOTIFY ColorChanged)

public:
    explicit TColorMaterialSource(QObject *parent = nullptr);

    quint32 Color() const { return m_color; }
    // Assigning the current colour again emits nothing, so no shape is redrawn.
    void setColor(quint32 color);

signals:
    void ColorChanged();

private:
    // The default of a new material source; the form stores its own start colours.
    quint32 m_color = TAlphaColors::claWhite;
};
