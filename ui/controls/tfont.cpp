/*
 * Setters for the stored font parts. Each emits Changed only when the value differs, so storing
 * the same value again builds no new font.
 */
#include "tfont.h"

TFont::TFont(QObject *parent) : QObject(parent) {}

void TFont::setFamily(const QString &family)
{
    if (family == m_family)
        return;
    m_family = family;
    emit Changed();
}

void TFont::setSize(double size)
{
    if (size == m_size)
        return;
    m_size = size;
    emit Changed();
}

void TFont::setStyle(TFontStyles style)
{
    if (style == m_style)
        return;
    m_style = style;
    emit Changed();
}
