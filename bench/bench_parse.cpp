// Times the two parsers of the conversion core against the standard library on the kinds of
// text people type into the window, and checks on the way that every result is exact. Then the
// worst texts the decimal parser accepts, at several lengths, to show how its time grows.
//
// Each pair runs on the same texts: UTF-16 for our parsers, the same characters as char for the
// reference, converted before any timing. Ours and the reference take turns, and each figure
// is the best of several repeats (the least disturbed by other work on the machine), in
// nanoseconds per call. Ratios are ours divided by
// the reference, so lower is better; the targets are printed next to them and are not enforced.

#include "decimalreference.h"
#include "exception.h"
#include "numbertext.h"
#include "strtold_reference.h" // strtold_l is the decimal reference where glibc and x87 exist

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <time.h>
#include <vector>

using namespace tintalo;

namespace {

constexpr int kRepeats = 11;
constexpr std::size_t kCallsPerRepeat = 1'000'000;

volatile std::uint64_t g_integerSink;

void Sink(std::uint64_t value)
{
    g_integerSink = g_integerSink + value;
}
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
volatile long double g_floatSink;
void Sink(long double value)
{
    g_floatSink = g_floatSink + value;
}
#endif

struct TextSet
{
    std::vector<std::string> Narrow;
    std::vector<std::u16string> Wide;
};

TextSet MakeSet(std::vector<std::string> texts)
{
    TextSet set;
    for (const std::string &text : texts)
        set.Wide.emplace_back(text.begin(), text.end());
    set.Narrow = std::move(texts);
    return set;
}

// The thread's CPU time rather than the wall clock: the machine is shared, and time spent
// waiting for a core is not the parser's.
double ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

template <typename Text, typename Parse>
double NanosecondsPerCall(const std::vector<Text> &texts, Parse parse)
{
    const std::size_t rounds = std::max<std::size_t>(1, kCallsPerRepeat / texts.size());
    decltype(parse(texts.front())) sum{};
    const double start = ThreadCpuNanoseconds();
    for (std::size_t round = 0; round < rounds; ++round) {
        for (const Text &text : texts)
            sum += parse(text);
    }
    const double stop = ThreadCpuNanoseconds();
    Sink(sum);
    return (stop - start) / static_cast<double>(rounds * texts.size());
}

struct Timing
{
    double Ours = std::numeric_limits<double>::infinity();
    double Reference = std::numeric_limits<double>::infinity();
};

// Ours and the reference take turns, so that a busy spell on the machine falls on both.
template <typename Ours, typename Reference>
Timing BestOfRepeats(const TextSet &set, Ours ours, Reference reference)
{
    Timing best;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        best.Ours = std::min(best.Ours, NanosecondsPerCall(set.Wide, ours));
        best.Reference = std::min(best.Reference, NanosecondsPerCall(set.Narrow, reference));
    }
    return best;
}

// --- The text sets, fixed so that every run times the same work.

// Component boxes: mostly 0 to 255, now and then -1 or a value past a byte.
std::vector<std::string> ComponentTexts()
{
    std::vector<std::string> texts;
    for (int value = 0; value <= 255; ++value)
        texts.push_back(std::to_string(value));
    for (int i = 0; i < 16; ++i)
        texts.push_back("-1");
    for (const char *text :
         {"256", "300", "1000", "-128", "65535", "16777215", "2147483647", "-2147483648"})
        texts.push_back(text);
    return texts;
}

// Hexadecimal colour numbers and components as they are typed into the number box.
std::vector<std::string> HexTexts()
{
    std::mt19937 rng(7);
    std::vector<std::string> texts;
    const char *const prefixes[] = {"0x", "0x", "0x", "0X", "$", "x"};
    for (int i = 0; i < 96; ++i) {
        char digits[16];
        const bool wholeColour = i % 3 != 0;
        std::snprintf(digits, sizeof digits, wholeColour ? "%08X" : "%02X",
                      wholeColour ? static_cast<unsigned>(rng())
                                  : static_cast<unsigned>(rng() & 0xFF));
        texts.push_back(std::string(prefixes[i % 6]) + digits);
    }
    return texts;
}

// Colour numbers as people type them: 1 to 10 digits, weighted towards whole colours.
std::vector<std::string> PlainIntegerTexts()
{
    std::mt19937_64 rng(11);
    std::vector<std::string> texts;
    for (int i = 0; i < 512; ++i) {
        std::uint64_t value = rng() & 0xFFFFFFFF;
        if (i % 2 == 0) {
            std::uint64_t limit = 1;
            for (int digits = 1 + (i / 2) % 10; digits > 0; --digits)
                limit *= 10;
            value %= limit;
        }
        texts.push_back(std::to_string(value));
    }
    return texts;
}

// Colour numbers with a fraction: "16777215.25", "0.5".
std::vector<std::string> FractionTexts()
{
    std::mt19937_64 rng(13);
    std::vector<std::string> texts;
    for (int i = 0; i < 128; ++i) {
        const std::uint64_t whole = (rng() & 0xFFFFFFFF) >> (rng() % 32);
        std::string fraction = std::to_string(rng() % 10'000'000);
        fraction.resize(1 + rng() % 7, '0');
        texts.push_back(std::to_string(whole) + "." + fraction);
    }
    return texts;
}

// Colour numbers with an exponent: "2.55e2", "25500e-2", "4.2782E9".
std::vector<std::string> ExponentTexts()
{
    std::mt19937_64 rng(17);
    std::vector<std::string> texts;
    for (int i = 0; i < 128; ++i) {
        std::string digits = std::to_string(rng() % 100'000);
        if (digits.size() > 1 && i % 2 == 0)
            digits.insert(1, ".");
        const int exponent = static_cast<int>(rng() % 12) - 3;
        texts.push_back(digits + (i % 4 == 1 ? "E" : "e") + std::to_string(exponent));
    }
    return texts;
}

// The decimal box's realistic mix: half plain integers, a quarter with a fraction, a quarter
// with an exponent, and a few texts from the program's own examples.
std::vector<std::string> DecimalMixTexts()
{
    std::vector<std::string> texts = PlainIntegerTexts();
    texts.resize(256);
    for (const auto &part : {FractionTexts(), ExponentTexts()})
        texts.insert(texts.end(), part.begin(), part.end());
    for (const char *text : {"4278190335", "2.55e2", "25500e-2", "1e10", "4294967295.9999999",
                             "16777215.5", "1.5E+6", "0.5"})
        texts.push_back(text);
    return texts;
}

// --- Exactness: every result of ours against the reference's, outside any timing.

int CountIntegerMismatches(const TextSet &set, int base)
{
    int mismatches = 0;
    for (std::size_t i = 0; i < set.Narrow.size(); ++i) {
        const std::string &text = set.Narrow[i];
        const char *first = text.data();
        const char *last = text.data() + text.size();
        std::int32_t expected = 0;
        std::from_chars_result read{};
        if (base == 10) {
            read = std::from_chars(first, last, expected);
        } else {
            first += text.size() > 1 && text[0] == '0' ? 2 : 1; // "0x", "0X", "$", "x", "X"
            std::uint32_t bits = 0;
            read = std::from_chars(first, last, bits, 16);
            expected = static_cast<std::int32_t>(bits);
        }
        std::int32_t actual = 0;
        try {
            actual = ParseIntegerText(set.Wide[i]);
        } catch (const ConversionError &) {
            actual = ~expected;
        }
        if (read.ec != std::errc() || read.ptr != last || actual != expected) {
            std::printf("  mismatch: \"%s\": reference %d, ours %d\n", text.c_str(), expected,
                        actual);
            ++mismatches;
        }
    }
    return mismatches;
}

#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
// What the colour of a decimal value is: truncation toward zero to int64, where a value out of
// range gives 8000000000000000, whose low 32 bits are zero; then the low 32 bits.
ColorValue ColorOfValue(long double value)
{
    if (!(value > -0x1p63L && value < 0x1p63L))
        return 0;
    return static_cast<ColorValue>(static_cast<std::int64_t>(value));
}

int CountDecimalMismatches(const TextSet &set, locale_t cLocale)
{
    int mismatches = 0;
    for (std::size_t i = 0; i < set.Narrow.size(); ++i) {
        const std::string &text = set.Narrow[i];
        char *end = nullptr;
        const ColorValue expected = ColorOfValue(strtold_l(text.c_str(), &end, cLocale));
        ColorValue actual = 0;
        try {
            actual = ParseDecimalNumberText(set.Wide[i]);
        } catch (const ConversionError &) {
            actual = ~expected;
        }
        if (end != text.c_str() + text.size() || actual != expected) {
            std::printf("  mismatch: \"%s\": reference %08X, ours %08X\n", text.c_str(), expected,
                        actual);
            ++mismatches;
        }
    }
    return mismatches;
}

#endif

int CountPlainIntegerMismatches(const TextSet &set)
{
    int mismatches = 0;
    for (std::size_t i = 0; i < set.Narrow.size(); ++i) {
        const std::string &text = set.Narrow[i];
        std::uint64_t value = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
        const ColorValue expected =
            value < (std::uint64_t{1} << 63) ? static_cast<ColorValue>(value) : 0;
        ColorValue actual = 0;
        try {
            actual = ParseDecimalNumberText(set.Wide[i]);
        } catch (const ConversionError &) {
            actual = ~expected;
        }
        if (read.ec != std::errc() || actual != expected) {
            std::printf("  mismatch: \"%s\": reference %08X, ours %08X\n", text.c_str(), expected,
                        actual);
            ++mismatches;
        }
    }
    return mismatches;
}

void PrintRow(const char *name, std::size_t texts, double ours, double reference,
              const char *referenceName, double targetRatio)
{
    if (reference <= 0) {
        std::printf("%-34s %6zu %9.2f %9s %7s  %s\n", name, texts, ours, "-", "-", referenceName);
        return;
    }
    const double ratio = ours / reference;
    std::printf("%-34s %6zu %9.2f %9.2f %7.2f  ", name, texts, ours, reference, ratio);
    if (targetRatio > 0)
        std::printf("%-28s <= %.2f %s\n", referenceName, targetRatio,
                    ratio <= targetRatio ? "met" : "MISSED");
    else
        std::printf("%s\n", referenceName);
}

// --- The worst texts: how the time grows with the length of the text.

// Nanoseconds per call on one text, the best of several runs of at least 20 ms each.
template <typename Parse> double NanosecondsOnText(const std::u16string &text, Parse parse)
{
    double best = std::numeric_limits<double>::infinity();
    for (int repeat = 0; repeat < 5; ++repeat) {
        std::uint64_t sum = 0;
        std::size_t calls = 0;
        const double start = ThreadCpuNanoseconds();
        double now = start;
        do {
            sum += parse(text);
            ++calls;
            if (calls % 16 == 0 || calls < 16)
                now = ThreadCpuNanoseconds();
        } while (now - start < 20e6);
        Sink(sum);
        best = std::min(best, (now - start) / static_cast<double>(calls));
    }
    return best;
}

// A valid text of `length` characters of the given kind. A long run of significant digits
// before the point is beyond the format (10^4933 overflows), so the long texts the parser
// accepts are these:
// - "zeros": leading zeros and a final 1, where only the last digit tells the value;
// - "fraction": 1. and random digits, all of which the syntax check must see;
// - "tie": the midpoint below 2^32, 2^32 - 2^-33 = 4294967295.999999999883584678173065185546875,
//   padded with zeros and a final 1, so that the last digit decides between FFFFFFFF and
//   00000000 for a reader that does not know where it may stop.
std::u16string WorstText(std::string_view kind, std::size_t length)
{
    std::string text;
    if (kind == "zeros") {
        text.assign(length - 1, '0');
        text += '1';
    } else if (kind == "fraction") {
        std::mt19937_64 rng(length);
        text = "1.";
        while (text.size() < length)
            text += static_cast<char>('0' + rng() % 10);
    } else {
        text = "4294967295.999999999883584678173065185546875";
        text.resize(length - 1, '0');
        text += '1';
    }
    return {text.begin(), text.end()};
}

void PrintWorstCases(
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    locale_t cLocale
#endif
)
{
    std::printf("\nWorst texts: ns per call (ns per character); growth = time / time at the "
                "previous length\n");
    std::printf("%-8s %9s  %-24s %-24s %-24s\n", "text", "length", "ParseDecimalNumberText",
                "general path (stage 1)",
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
                "strtold_l"
#else
                "-"
#endif
    );
    const auto ours = [](const std::u16string &text) {
        return static_cast<std::uint64_t>(ParseDecimalNumberText(text));
    };
    const auto general = [](const std::u16string &text) {
        return static_cast<std::uint64_t>(
            detail::ParseDecimalNumberTextVia(text, detail::DecimalPath::General));
    };
    for (const char *kind : {"zeros", "fraction", "tie"}) {
        double previous[3] = {0, 0, 0};
        // 32767: the classic entry box limit; beyond it the boxes are unlimited.
        for (std::size_t length : {1000u, 4000u, 32767u, 131072u, 1048576u}) {
            const std::u16string text = WorstText(kind, length);
            double times[3] = {NanosecondsOnText(text, ours), NanosecondsOnText(text, general), 0};
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
            const std::string narrow(text.begin(), text.end());
            times[2] = NanosecondsOnText(text, [&](const std::u16string &) {
                return static_cast<std::uint64_t>(strtold_l(narrow.c_str(), nullptr, cLocale));
            });
#endif
            std::printf("%-8s %9zu ", kind, length);
            for (int i = 0; i < 3; ++i) {
                char cell[64] = "-";
                if (times[i] > 0) {
                    std::snprintf(cell, sizeof cell, "%.0f (%.2f)", times[i],
                                  times[i] / static_cast<double>(length));
                    if (previous[i] > 0)
                        std::snprintf(cell + std::strlen(cell), sizeof cell - std::strlen(cell),
                                      " x%.1f", times[i] / previous[i]);
                }
                std::printf(" %-24s", cell);
                previous[i] = times[i];
            }
            std::printf("\n");
        }
    }
    std::printf("(Lengths grow by x4, x8, x4, x8: linear time grows by the same factors.)\n");
}

} // namespace

int main()
{
    SetDecimalSeparator(u'.');
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr)) {
        std::perror("newlocale");
        return 2;
    }
#endif

    const TextSet components = MakeSet(ComponentTexts());
    const TextSet hex = MakeSet(HexTexts());
    const TextSet mix = MakeSet(DecimalMixTexts());
    const TextSet plain = MakeSet(PlainIntegerTexts());
    const TextSet fractions = MakeSet(FractionTexts());
    const TextSet exponents = MakeSet(ExponentTexts());

    int mismatches = CountIntegerMismatches(components, 10) + CountIntegerMismatches(hex, 16) +
                     CountPlainIntegerMismatches(plain);
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    mismatches += CountDecimalMismatches(mix, cLocale);
#endif

    const auto integerOurs = [](const std::u16string &text) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(ParseIntegerText(text)));
    };
    const auto decimalOurs = [](const std::u16string &text) {
        return static_cast<std::uint64_t>(ParseDecimalNumberText(text));
    };
    const auto int32Reference = [](const std::string &text) {
        std::int32_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
    };
    const auto uint64Reference = [](const std::string &text) {
        std::uint64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };

    std::printf("bench_parse: ns per call, best of %d repeats of about %zu calls; ratio = ours / "
                "reference\n\n",
                kRepeats, kCallsPerRepeat);
    std::printf("%-34s %6s %9s %9s %7s  %-28s %s\n", "parser (text set)", "texts", "ours",
                "reference", "ratio", "reference", "target ratio");
    const Timing integers = BestOfRepeats(components, integerOurs, int32Reference);
    PrintRow("ParseIntegerText (components)", components.Wide.size(), integers.Ours,
             integers.Reference, "std::from_chars<int32_t>", 1.5);
    double hexadecimal = std::numeric_limits<double>::infinity();
    for (int repeat = 0; repeat < kRepeats; ++repeat)
        hexadecimal = std::min(hexadecimal, NanosecondsPerCall(hex.Wide, integerOurs));
    PrintRow("ParseIntegerText (hexadecimal)", hex.Wide.size(), hexadecimal, 0,
             "(no reference reads \"0x\"/\"$\")", 0);
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    const auto strtoldReference = [cLocale](const std::string &text) {
        return strtold_l(text.c_str(), nullptr, cLocale);
    };
    const Timing decimals = BestOfRepeats(mix, decimalOurs, strtoldReference);
    PrintRow("ParseDecimalNumberText (mix)", mix.Wide.size(), decimals.Ours, decimals.Reference,
             "strtold_l, \"C\" locale", 1.0 / 3.0);
    const Timing fractionTiming = BestOfRepeats(fractions, decimalOurs, strtoldReference);
    PrintRow("  of which fractions", fractions.Wide.size(), fractionTiming.Ours,
             fractionTiming.Reference, "strtold_l, \"C\" locale", 0);
    const Timing exponentTiming = BestOfRepeats(exponents, decimalOurs, strtoldReference);
    PrintRow("  of which exponents", exponents.Wide.size(), exponentTiming.Ours,
             exponentTiming.Reference, "strtold_l, \"C\" locale", 0);
#else
    double decimals = std::numeric_limits<double>::infinity();
    for (int repeat = 0; repeat < kRepeats; ++repeat)
        decimals = std::min(decimals, NanosecondsPerCall(mix.Wide, decimalOurs));
    PrintRow("ParseDecimalNumberText (mix)", mix.Wide.size(), decimals, 0,
             "(strtold_l: glibc on x86 only)", 0);
#endif
    const Timing wholes = BestOfRepeats(plain, decimalOurs, uint64Reference);
    PrintRow("ParseDecimalNumberText (integers)", plain.Wide.size(), wholes.Ours, wholes.Reference,
             "std::from_chars<uint64_t>", 1.5);

    std::size_t checked = components.Wide.size() + hex.Wide.size() + plain.Wide.size();
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    checked += mix.Wide.size();
#endif
    if (mismatches == 0)
        std::printf("\nAll %zu results exact: each equals the reference's value (decimal texts: "
                    "the low 32 bits of strtold_l's value truncated to int64, where it exists)."
                    "\n",
                    checked);
    else
        std::printf("\n%d of %zu results differ from the reference (listed above).\n", mismatches,
                    checked);

#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    PrintWorstCases(cLocale);
    freelocale(cLocale);
#else
    PrintWorstCases();
#endif
    return mismatches == 0 ? 0 : 1;
}
