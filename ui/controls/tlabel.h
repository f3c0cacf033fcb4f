#pragma once

#include "textsettings.h"

#include <QLabel>

// A text in the window: plain text, leading and vertically centred, wrapped, taking no mouse
// input and no focus.
//
// The definition gives a label a box (position and size) that can be smaller than its font: the
// size-20 labels stand in boxes 15 or 22 pixels high. A child widget is clipped to its geometry,
// so the widget is grown vertically around the box, keeping the box's centre line, whenever the
// font's line is taller than the box; the text is centred on the box and shown whole. bounds()
// is the box the definition gave.
class TLabel : public QLabel, public TTextSettings
{
    Q_OBJECT
    TEXT_SETTINGS_PROPERTIES

public:
    explicit TLabel(QWidget *parent = nullptr);

    // Deliberately hides QWidget::setGeometry: the form definition's code calls it with the
    // label's box, which is kept as bounds() while the widget gets the grown geometry.
    void setGeometry(const QRect &box);
    QRect bounds() const { return m_box; }

    // Called by the form once its definition is read: the font, then the placement around the
    // box, both from the final values.
    void Loaded() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void placeAroundBox();

    QRect m_box;
};
