/*
 * Holds a material colour and emits ColorChanged only when an assignment actually changes it.
 */
#include "tcolormaterialsource.h"

TColorMaterialSource::TColorMaterialSource(QObject *parent) : QObject(parent) {}

void TColorMaterialSource::setColor(quint32 color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit ColorChanged();
}
