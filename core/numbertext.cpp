#include "numbertext.h"

#include "decimalparse_internal.h"
#include "exception.h"

#include <array>
#include <cassert>
#include <cfenv>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fpu_control.h>
#include <limits>
#include <locale.h>
#include <string>
#include <utility>

namespace tintalo {

namespace {

// Stage 1 is defined on the x87 80-bit extended format, and both the one-operation shortcut
// and the bit-level truncation below rely on its layout: a 64-bit significand with an explicit
// leading bit, then a 15-bit biased exponent and the sign, little-endian.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the x87 80-bit extended format");

// The largest finite extended value, (2 - 2^-63) * 2^16383 ~ 1.19e4932: 64 one bits.
constexpr long double kLargestFinite = 0x1.fffffffffffffffep+16383L;
static_assert(kLargestFinite == std::numeric_limits<long double>::max());

char16_t g_decimalSeparator = u'.';

// Plain concatenation: the typed text is never a format string, so "%s" or NUL in it stay.
[[noreturn, gnu::cold, gnu::noinline]] void
ThrowQuoted(std::u16string_view quote, std::u16string_view text, std::u16string_view tail)
{
    std::u16string message;
    message.reserve(2 * quote.size() + text.size() + tail.size());
    message += quote;
    message += text;
    message += quote;
    message += tail;
    throw ConversionError(std::move(message));
}

[[noreturn]] void ThrowNotInteger(std::u16string_view text)
{
    ThrowQuoted(u"''", text, u" は整数ではありません");
}

[[noreturn]] void ThrowNotDecimal(std::u16string_view text)
{
    ThrowQuoted(u"'", text, u" は浮動小数点数ではありません");
}

// Greater than 9 for anything but "0".."9" (a code unit below '0' wraps around).
inline unsigned DigitValue(char16_t c)
{
    return static_cast<unsigned>(c) - unsigned{u'0'};
}

constexpr std::array<unsigned char, 128> kHexDigitValues = [] {
    std::array<unsigned char, 128> table{};
    table.fill(16);
    for (unsigned i = 0; i < 10; ++i)
        table[u'0' + i] = static_cast<unsigned char>(i);
    for (unsigned i = 0; i < 6; ++i) {
        table[u'A' + i] = static_cast<unsigned char>(10 + i);
        table[u'a' + i] = static_cast<unsigned char>(10 + i);
    }
    return table;
}();

// 16 for anything but a hexadecimal digit; full-width forms are not digits.
inline unsigned HexDigitValue(char16_t c)
{
    return c < 128 ? kHexDigitValues[c] : 16u;
}

// 10^0 .. 10^19; 10^19 < 2^64 = 18446744073709551616 < 10^20.
constexpr std::array<std::uint64_t, 20> kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, 20> table{};
    std::uint64_t p = 1;
    for (auto &entry : table) {
        entry = p;
        p *= 10;
    }
    return table;
}();

// The widest decimal scale for which one rounded operation gives the exact answer: a mantissa
// below 2^64 is exact in the 64-bit significand, and 10^27 = 2^27 * 5^27 with
// 5^27 = 7450580596923828125 < 2^64 is exact too (5^28 = 37252902984619140625 is not), so
// mantissa * 10^s or mantissa / 10^s is a single correctly rounded operation on exact values.
constexpr int kMaxExactScale = 27;

constexpr std::array<long double, kMaxExactScale + 1> kPowersOfTen = [] {
    std::array<long double, kMaxExactScale + 1> table{};
    long double p = 1.0L;
    for (auto &entry : table) {
        entry = p;
        p *= 10.0L; // exact at every step up to 10^27, by the argument above
    }
    return table;
}();
static_assert(kPowersOfTen[kMaxExactScale] == 1e27L);

// Keeps the compiler from moving floating-point work across the mode switches: the value has
// to exist at this point (in a register: "t" is the top of the x87 stack), and the memory
// clobber orders the asm with the calls that save and restore the environment.
inline void Opaque(long double &value)
{
    asm volatile("" : "+t"(value) : : "memory");
}
inline void Opaque(std::uint64_t &value)
{
    asm volatile("" : "+r"(value) : : "memory");
}

// Stage 1 must round to nearest with a 64-bit significand whatever the caller set, and must
// not trap on an inexact result the caller chose to trap. The x87 control word holds all of
// that and is cheap to read, so the environment is only saved and replaced when it differs;
// then the caller's flags and modes come back exactly as they were.
class ExtendedNearestScope
{
public:
    ExtendedNearestScope()
    {
        fpu_control_t cw;
        _FPU_GETCW(cw);
        if ((cw & kModeBits) == kWanted)
            return;
        feholdexcept(&m_saved);        // saves the environment, clears the flags, masks every trap
        std::fesetround(FE_TONEAREST); // for SSE as well, in case the library looks there
        _FPU_GETCW(cw);
        cw = static_cast<fpu_control_t>((cw & ~kModeBits) | kWanted);
        _FPU_SETCW(cw);
        asm volatile("" : : : "memory");
        m_restore = true;
    }
    ~ExtendedNearestScope()
    {
        if (m_restore) {
            asm volatile("" : : : "memory");
            fesetenv(&m_saved);
        }
    }
    ExtendedNearestScope(const ExtendedNearestScope &) = delete;
    ExtendedNearestScope &operator=(const ExtendedNearestScope &) = delete;

private:
    static constexpr fpu_control_t kTrapMasks =
        _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM | _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;
    static constexpr fpu_control_t kModeBits = kTrapMasks | _FPU_EXTENDED | _FPU_RC_ZERO;
    static constexpr fpu_control_t kWanted = kTrapMasks | _FPU_EXTENDED | _FPU_RC_NEAREST;

    fenv_t m_saved{};
    bool m_restore = false;
};

struct DecimalScan
{
    bool negative = false;
    bool mantissaFits = true;   // all mantissa digits, read as one integer, are below 2^64
    std::uint64_t mantissa = 0; // valid when mantissaFits
    std::int64_t scale = 0;     // exponent minus the number of fraction digits
    std::u16string_view integerDigits;
    std::u16string_view fractionDigits;
};

// Whether the digits, read as one integer, stay below 2^64 (leading zeros do not count).
[[gnu::noinline]] bool MantissaFits(std::u16string_view integerDigits,
                                    std::u16string_view fractionDigits)
{
    std::uint64_t value = 0;
    for (std::u16string_view part : {integerDigits, fractionDigits})
        for (char16_t c : part)
            if (__builtin_mul_overflow(value, 10u, &value) ||
                __builtin_add_overflow(value, DigitValue(c), &value))
                return false;
    return true;
}

// Checks the syntax and collects what both conversions need; false for an invalid text.
bool ScanDecimal(std::u16string_view text, char16_t separator, DecimalScan &scan)
{
    const char16_t *p = text.data();
    const char16_t *const end = p + text.size();

    while (p != end && *p == u' ')
        ++p;
    if (p != end && (*p == u'+' || *p == u'-')) {
        scan.negative = *p == u'-';
        ++p;
    }

    // The digits are summed without an overflow check: up to 19 of them stay below
    // 10^19 - 1 < 2^64. Longer mantissas are rare and are checked again afterwards.
    std::uint64_t mantissa = 0;
    auto readDigits = [&]() -> std::u16string_view {
        const char16_t *const begin = p;
        for (; p != end; ++p) {
            const unsigned d = DigitValue(*p);
            if (d > 9)
                break;
            mantissa = mantissa * 10 + d;
        }
        return std::u16string_view(begin, static_cast<std::size_t>(p - begin));
    };

    scan.integerDigits = readDigits();
    bool haveSeparator = false;
    if (p != end && *p == separator) {
        haveSeparator = true;
        ++p;
        scan.fractionDigits = readDigits();
    }
    if (scan.integerDigits.empty() && !haveSeparator)
        return false;

    std::int64_t exponent = 0;
    if (p != end && (*p == u'E' || *p == u'e')) {
        ++p;
        bool exponentNegative = false;
        if (p != end && (*p == u'+' || *p == u'-')) {
            exponentNegative = *p == u'-';
            ++p;
        }
        // Reading stops once the exponent reaches 500, so it never exceeds 4999; a digit
        // left over is not part of the number and fails the end-of-text check below.
        for (; p != end && exponent < 500; ++p) {
            const unsigned d = DigitValue(*p);
            if (d > 9)
                break;
            exponent = exponent * 10 + d;
        }
        if (exponentNegative)
            exponent = -exponent;
    }

    while (p != end && *p == u' ')
        ++p;
    if (p != end)
        return false;

    scan.mantissa = mantissa;
    scan.mantissaFits = scan.integerDigits.size() + scan.fractionDigits.size() <= 19 ||
                        MantissaFits(scan.integerDigits, scan.fractionDigits);
    scan.scale = exponent - static_cast<std::int64_t>(scan.fractionDigits.size());
    return true;
}

// The magnitude as an exact integer, when it is one below 2^64 that is cheap to get: then no
// floating point is needed at all.
bool ExactWholeMagnitude(const DecimalScan &scan, std::uint64_t &whole)
{
    if (!scan.mantissaFits)
        return false;
    if (scan.mantissa == 0 || scan.scale == 0) {
        whole = scan.mantissa;
        return true;
    }
    if (scan.scale > 0 && scan.scale < static_cast<std::int64_t>(kIntegerPowersOfTen.size()))
        return !__builtin_mul_overflow(
            scan.mantissa, kIntegerPowersOfTen[static_cast<std::size_t>(scan.scale)], &whole);
    return false;
}

// Stage 2 for an exact integer magnitude. Truncation leaves it unchanged; it is out of the
// signed 64-bit range from 2^63 up (and below -2^63), where the result is 8000000000000000,
// whose low 32 bits are 0; -2^63 itself is in range, and its low 32 bits are 0 as well.
ColorValue WholeToColor(bool negative, std::uint64_t magnitude)
{
    if (magnitude >= 0x8000000000000000u)
        return 0;
    const auto low = static_cast<std::uint32_t>(magnitude);
    return negative ? 0u - low : low;
}

long double GeneralMagnitude(const DecimalScan &scan)
{
    // glibc's strtold_l is correctly rounded for long double at any length; it gets only
    // digits we have already checked and an exponent we computed, in the "C" locale, so the
    // separator and the exponent rule stay ours and the process locale plays no part.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));

    std::string digits;
    digits.reserve(scan.integerDigits.size() + scan.fractionDigits.size() + 24);
    for (std::u16string_view part : {scan.integerDigits, scan.fractionDigits})
        for (char16_t c : part)
            if (!(digits.empty() && c == u'0')) // leading zeros change nothing
                digits += static_cast<char>(c);
    if (digits.empty())
        digits += '0';
    digits += 'e';
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, scan.scale);
    digits.append(buffer, written.ptr);

    char *parsedEnd = nullptr;
    const long double value = strtold_l(digits.c_str(), &parsedEnd, cLocale);
    assert(parsedEnd == digits.c_str() + digits.size());
    return value;
}

// Stage 1 without the sign, rounded to nearest; +inf when it overflows. Runs inside an
// ExtendedNearestScope.
long double RoundedMagnitude(const DecimalScan &scan, detail::DecimalPath path)
{
    if (path == detail::DecimalPath::Fastest && scan.mantissaFits &&
        scan.scale >= -kMaxExactScale && scan.scale <= kMaxExactScale) {
        std::uint64_t mantissa = scan.mantissa;
        long double power =
            kPowersOfTen[static_cast<std::size_t>(scan.scale < 0 ? -scan.scale : scan.scale)];
        Opaque(mantissa);
        Opaque(power);
        // A mantissa of 2^63 or more takes an addition to convert, exact in 64-bit precision.
        const auto exact = static_cast<long double>(mantissa);
        long double value = scan.scale < 0 ? exact / power : exact * power;
        Opaque(value);
        return value;
    }
    long double value = GeneralMagnitude(scan);
    Opaque(value);
    return value;
}

// Stage 1 of a scanned text; throws for overflow.
long double ScannedToExtended(std::u16string_view text, const DecimalScan &scan,
                              detail::DecimalPath path)
{
    long double value;
    bool overflow;
    {
        ExtendedNearestScope scope;
        value = RoundedMagnitude(scan, path);
        overflow = value > kLargestFinite;
        if (scan.negative)
            value = -value;
        Opaque(value);
    }
    if (overflow)
        ThrowNotDecimal(text);
    return value;
}

} // namespace

bool IsHexNumberText(std::u16string_view text)
{
    // "0x" anywhere, else "0X" anywhere: one pass finds either.
    for (std::size_t i = 1; i < text.size(); ++i)
        if ((text[i] == u'x' || text[i] == u'X') && text[i - 1] == u'0')
            return true;
    return false;
}

std::int32_t ParseIntegerText(std::u16string_view text)
{
    const char16_t *p = text.data();
    const char16_t *const end = p + text.size();

    while (p != end && *p == u' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == u'+' || *p == u'-')) {
        negative = *p == u'-';
        ++p;
    }
    if (p == end)
        ThrowNotInteger(text);

    if (*p == u'$' || *p == u'x' || *p == u'X' ||
        (*p == u'0' && end - p >= 2 && (p[1] == u'x' || p[1] == u'X'))) {
        p += *p == u'0' ? 2 : 1;
        if (p == end)
            ThrowNotInteger(text);
        std::uint32_t value = 0;
        for (; p != end; ++p) {
            const unsigned d = HexDigitValue(*p);
            // Leading zeros leave the value 0; once it is above 0FFFFFFF, eight significant
            // digits have been read and a ninth would not fit in 32 bits.
            if (d > 15 || value > 0x0FFFFFFFu)
                ThrowNotInteger(text);
            value = value << 4 | d;
        }
        // The 32 bits are the number; "-" negates them in two's complement, unchecked.
        return static_cast<std::int32_t>(negative ? 0u - value : value);
    }

    // The magnitude may reach 2^31 for "-2147483648"; 64 bits keep each step from wrapping.
    // At least one digit is there: the text did not end after the sign.
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t value = 0;
    for (; p != end; ++p) {
        const unsigned d = DigitValue(*p);
        if (d > 9)
            ThrowNotInteger(text);
        value = value * 10 + d;
        if (value > limit)
            ThrowNotInteger(text);
    }
    const auto low = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - low : low);
}

ColorValue ParseDecimalNumberText(std::u16string_view text)
{
    // Most texts are a bare whole number. Up to 19 digits cannot overflow 64 bits, so they are
    // read here without the scan's bookkeeping or a further call; anything else (blanks, a
    // sign, a separator, an exponent, more digits) takes the full path, which gives the same
    // value for these texts too.
    if (!text.empty() && text.size() <= 19) {
        std::uint64_t value = 0;
        std::size_t i = 0;
        for (; i < text.size(); ++i) {
            const unsigned d = DigitValue(text[i]);
            if (d > 9)
                break;
            value = value * 10 + d;
        }
        if (i == text.size())
            return WholeToColor(false, value);
    }
    return detail::ParseDecimalNumberTextVia(text, detail::DecimalPath::Fastest);
}

char16_t DecimalSeparator()
{
    return g_decimalSeparator;
}

void SetDecimalSeparator(char16_t separator)
{
    g_decimalSeparator = separator;
}

char16_t DecimalSeparatorFromLocale(std::u16string_view localeDecimalPoint)
{
    return localeDecimalPoint.size() == 1 ? localeDecimalPoint.front() : u'.';
}

namespace detail {

long double ParseDecimalExtended(std::u16string_view text, DecimalPath path)
{
    DecimalScan scan;
    if (!ScanDecimal(text, g_decimalSeparator, scan))
        ThrowNotDecimal(text);
    return ScannedToExtended(text, scan, path);
}

ColorValue ExtendedToColor(long double value)
{
    // Truncation done on the bits: no floating-point instruction, so neither the caller's
    // rounding mode nor an unmasked inexact trap can touch it.
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &value, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char *>(&value) + sizeof significand,
                sizeof signAndExponent);
    const bool negative = (signAndExponent & 0x8000u) != 0;
    const int exponent = (signAndExponent & 0x7FFF) - 16383; // value = significand * 2^(e - 63)

    // Below 1 in magnitude (zero and subnormals included) truncates to 0. From 2^63 up the
    // truncated value is out of range, or exactly -2^63; both give 8000000000000000, whose
    // low 32 bits are 0 (this also covers infinities, which stage 1 never passes on).
    if (exponent < 0 || exponent >= 63)
        return 0;
    return WholeToColor(negative, significand >> (63 - exponent));
}

ColorValue ParseDecimalNumberTextVia(std::u16string_view text, DecimalPath path)
{
    DecimalScan scan;
    if (!ScanDecimal(text, g_decimalSeparator, scan))
        ThrowNotDecimal(text);
    std::uint64_t whole;
    if (path == DecimalPath::Fastest && ExactWholeMagnitude(scan, whole))
        return WholeToColor(scan.negative, whole);
    return ExtendedToColor(ScannedToExtended(text, scan, path));
}

} // namespace detail

} // namespace tintalo
