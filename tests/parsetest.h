#pragma once

// What the parser tests share: a QString as the parsers' UTF-16 text, the message a parse
// raised, the two messages as the user reads them, and a decimal parse's colour on either path.

#include "decimalreference.h"
#include "exception.h"
#include "numbertext.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tintalo::test {

inline std::u16string_view u16(const QString &text)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                               static_cast<std::size_t>(text.size()));
}

// Runs a parse; gives the message of the ConversionError it raised, or nothing.
template <typename Parse> std::optional<QString> errorOf(Parse parse)
{
    try {
        parse();
    } catch (const ConversionError &e) {
        return QString::fromStdU16String(e.Message);
    }
    return std::nullopt;
}

inline QString integerMessage(const QString &text)
{
    return QStringLiteral("''") + text + QStringLiteral("'' は整数ではありません");
}

inline QString decimalMessage(const QString &text)
{
    return QStringLiteral("'") + text + QStringLiteral("' は浮動小数点数ではありません");
}

// The colour ParseDecimalNumberText gives on `path`; nothing for an invalid text.
inline std::optional<ColorValue> ActualColor(std::u16string_view text, detail::DecimalPath path)
{
    try {
        return path == detail::DecimalPath::Fastest ? ParseDecimalNumberText(text)
                                                    : detail::ParseDecimalNumberTextVia(text, path);
    } catch (const ConversionError &) {
        return std::nullopt;
    }
}

// A colour as 8 hexadecimal digits, or "invalid".
inline QString Describe(const std::optional<ColorValue> &result)
{
    return result ? QStringLiteral("%1").arg(*result, 8, 16, QLatin1Char('0')).toUpper()
                  : QStringLiteral("invalid");
}

} // namespace tintalo::test
