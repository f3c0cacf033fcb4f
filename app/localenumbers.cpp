/*
 * Gives number parsing the system locale's decimal point, as UTF-16 text, to use as its separator.
 */
#include "localenumbers.h"

#include "numbertext.h"

#include <QLocale>
#include <QString>

void useLocaleDecimalSeparator()
{
    const QString decimalPoint = QLocale::system().decimalPoint();
    tintalo::SetDecimalSeparator(tintalo::DecimalSeparatorFromLocale(
        {QStringView(decimalPoint).utf16(), static_cast<std::size_t>(decimalPoint.size())}));
}
