#pragma once

#include <QObject>
#include <QString>

// The font a text control stores: family, size in pixels (size 20 is an em height of 20 px) and
// style. Held by the control as the object property "Font", so the definition stores its parts
// under "Font.Size" and "Font.Style". What is drawn also depends on the control's
// StyledSettings, which say which of these the look supplies instead (see textsettings.h).
class TFont : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Family READ Family WRITE setFamily NOTIFY Changed)
    Q_PROPERTY(double Size READ Size WRITE setSize NOTIFY Changed)
    Q_PROPERTY(TFontStyles Style READ Style WRITE setStyle NOTIFY Changed)

public:
    // Font.Style members, combined with |. Unscoped: the definition spells them `TFont::fsBold`,
    // and its generated code stores a set in a dynamic property as the number.
    enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    static constexpr double DefaultSize = 11;

    explicit TFont(QObject *parent = nullptr);

    QString Family() const { return m_family; }
    double Size() const { return m_size; }
    TFontStyles Style() const { return m_style; }
    void setFamily(const QString &family);
    void setSize(double size);
    void setStyle(TFontStyles style);

signals:
    void Changed();

private:
    QString m_family; // empty: the toolkit's default family
    double m_size = DefaultSize;
    TFontStyles m_style;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFont::TFontStyles)
