// The Japanese sans-serif family on Windows, where there is no fontconfig to ask: the face
// Windows itself sets Japanese interface text in, the newest the system has. A system with none
// of them (an edition without the Japanese fonts, or wine) gets the first proportional family
// that Qt's font database lists for Japanese, a Gothic or Sans one first.
#include "japanesefont.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace {
// Japanese Windows' interface faces, newest first: Yu Gothic UI from Windows 8.1, Meiryo UI
// from Windows 7, MS UI Gothic on every Japanese Windows before them.
constexpr const char16_t *windowsFaces[] = {u"Yu Gothic UI", u"Meiryo UI", u"MS UI Gothic"};

bool looksSansSerif(const QString &family)
{
    return family.contains(u"Gothic", Qt::CaseInsensitive) ||
           family.contains(u"Sans", Qt::CaseInsensitive);
}
} // namespace

QString japaneseSansSerifFamily()
{
    for (const char16_t *face : windowsFaces) {
        const QString family = QString::fromUtf16(face);
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    japanese.removeIf([](const QString &family) { return QFontDatabase::isFixedPitch(family); });
    const auto sans = std::find_if(japanese.cbegin(), japanese.cend(), looksSansSerif);
    if (sans != japanese.cend())
        return *sans;
    return japanese.value(0);
}
