// Times the decimal parser of the conversion core against the standard library on the kinds of
// text people type into the number box, and checks on the way that every result is exact; then the
// worst texts the decimal parser accepts, at several lengths, to show how its time grows.
// Each pair runs on the same texts (UTF-16 for ours, char for the reference); the figures are
// nanoseconds a call of the thread's CPU time, the best of several repeats, and the ratios ours
// over the reference, beside targets that are not enforced.

#include "exception.h"
#include "numbertext.h"
#include "strtold_reference.h" // strtold_l is the decimal reference where glibc and x87 exist

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <time.h>
#include <type_traits>
#include <vector>

using namespace tintalo;

namespace {

constexpr int kRepeats = 11;
constexpr std::size_t kCallsPerRepeat = 1'000'000;

// Where the results go, so that no call is optimised away.
template <typename Value> void Sink(Value value)
{
    static volatile Value sink;
    sink = sink + value;
}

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

// Not the wall clock: time spent waiting for a core on a shared machine is not the parser's.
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
    for (std::size_t round = 0; round < rounds; ++round)
        for (const Text &text : texts)
            sum += parse(text);
    const double stop = ThreadCpuNanoseconds();
    Sink(sum);
    return (stop - start) / static_cast<double>(rounds * texts.size());
}

// Times ours and the reference (none: nullptr) in turns, so that a busy spell on the machine
// falls on both, and prints a row of the table.
template <typename Ours, typename Reference>
void TimeRow(const char *name, const TextSet &set, Ours ours, Reference reference,
             const char *referenceName, double targetRatio = 0)
{
    double best = std::numeric_limits<double>::infinity();
    double bestReference = best;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        best = std::min(best, NanosecondsPerCall(set.Wide, ours));
        if constexpr (!std::is_null_pointer_v<Reference>)
            bestReference = std::min(bestReference, NanosecondsPerCall(set.Narrow, reference));
    }
    if (std::isinf(bestReference)) {
        std::printf("%-34s %6zu %9.2f %9s %7s  %s\n", name, set.Wide.size(), best, "-", "-",
                    referenceName);
        return;
    }
    const double ratio = best / bestReference;
    std::printf("%-34s %6zu %9.2f %9.2f %7.2f  ", name, set.Wide.size(), best, bestReference,
                ratio);
    if (targetRatio > 0)
        std::printf("%-28s <= %.2f %s\n", referenceName, targetRatio,
                    ratio <= targetRatio ? "met" : "MISSED");
    else
        std::printf("%s\n", referenceName);
}

// --- The text sets, fixed so that every run times the same work.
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

// Lists the texts whose result differs from `expected` (nothing: the reference does not read the
// whole text); returns how many there are.
template <typename Ours, typename Expected>
int CountMismatches(const TextSet &set, Ours ours, Expected expected)
{
    int mismatches = 0;
    for (std::size_t i = 0; i < set.Narrow.size(); ++i) {
        const std::optional<std::uint32_t> want = expected(set.Narrow[i]);
        std::optional<std::uint32_t> got;
        try {
            got = static_cast<std::uint32_t>(ours(set.Wide[i]));
        } catch (const ConversionError &) {
        }
        if (!want || got != want) {
            std::printf("  mismatch: \"%s\": reference %08X, ours %08X\n", set.Narrow[i].c_str(),
                        want.value_or(0), got.value_or(0));
            ++mismatches;
        }
    }
    return mismatches;
}

// --- The worst texts: how the time grows with the length of the text.

// Nanoseconds a call of ParseDecimalNumberText on one text, the best of several runs of at least
// 20 ms each.
double NanosecondsOnText(const std::u16string &text)
{
    double best = std::numeric_limits<double>::infinity();
    for (int repeat = 0; repeat < 5; ++repeat) {
        std::uint64_t sum = 0;
        std::size_t calls = 0;
        const double start = ThreadCpuNanoseconds();
        double now = start;
        do {
            sum += ParseDecimalNumberText(text);
            ++calls;
            if (calls % 16 == 0 || calls < 16)
                now = ThreadCpuNanoseconds();
        } while (now - start < 20e6);
        Sink(sum);
        best = std::min(best, (now - start) / static_cast<double>(calls));
    }
    return best;
}

// A valid text of `length` characters of the given kind (a long integer part overflows):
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

void PrintWorstCases()
{
    std::printf("\nWorst texts, ParseDecimalNumberText: ns per call (ns per character); growth = "
                "time / time at the previous length\n");
    for (const char *kind : {"zeros", "fraction", "tie"}) {
        double previous = 0;
        for (std::size_t length : {1000u, 4000u, 32767u, 131072u, 1048576u}) {
            const double time = NanosecondsOnText(WorstText(kind, length));
            std::printf("%-8s %9zu  %.0f (%.2f)", kind, length, time,
                        time / static_cast<double>(length));
            if (previous > 0)
                std::printf(" x%.1f", time / previous);
            std::printf("\n");
            previous = time;
        }
    }
    std::printf("(Lengths grow by x4, x8, x4, x8: linear time grows by the same factors.)\n");
}

} // namespace

int main()
{
    SetDecimalSeparator(u'.');
    const TextSet mix = MakeSet(DecimalMixTexts());
    const TextSet plain = MakeSet(PlainIntegerTexts());
    const TextSet fractions = MakeSet(FractionTexts());
    const TextSet exponents = MakeSet(ExponentTexts());

    const auto decimalOurs = [](const std::u16string &text) {
        return static_cast<std::uint64_t>(ParseDecimalNumberText(text));
    };
    const auto uint64Reference = [](const std::string &text) {
        std::uint64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };

    // A decimal value's colour: truncated toward zero to int64, where a value out of range gives
    // 8000000000000000, whose low 32 bits are zero; then the low 32 bits.
    int mismatches = CountMismatches(
        plain, decimalOurs, [](const std::string &text) -> std::optional<std::uint64_t> {
            std::uint64_t value = 0;
            const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
            if (read.ec != std::errc() || read.ptr != text.data() + text.size())
                return std::nullopt;
            return value < std::uint64_t{1} << 63 ? value : 0;
        });
    std::size_t checked = plain.Wide.size();
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr)) {
        std::perror("newlocale");
        return 2;
    }
    mismatches += CountMismatches(mix, decimalOurs, [cLocale](const std::string &text) {
        char *end = nullptr;
        const long double value = strtold_l(text.c_str(), &end, cLocale);
        if (end != text.c_str() + text.size())
            return std::optional<std::uint32_t>();
        if (!(value > -0x1p63L && value < 0x1p63L))
            return std::optional<std::uint32_t>(0);
        return std::optional(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
    });
    checked += mix.Wide.size();
#endif

    std::printf("bench_parse: ns per call, best of %d repeats of about %zu calls; ratio = ours / "
                "reference\n\n",
                kRepeats, kCallsPerRepeat);
    std::printf("%-34s %6s %9s %9s %7s  %-28s %s\n", "parser (text set)", "texts", "ours",
                "reference", "ratio", "reference", "target ratio");
#ifdef TINTALO_HAVE_STRTOLD_REFERENCE
    const auto strtoldReference = [cLocale](const std::string &text) {
        return strtold_l(text.c_str(), nullptr, cLocale);
    };
    const char *const strtold = "strtold_l, \"C\" locale";
    TimeRow("ParseDecimalNumberText (mix)", mix, decimalOurs, strtoldReference, strtold, 1.0 / 3);
    TimeRow("  of which fractions", fractions, decimalOurs, strtoldReference, strtold);
    TimeRow("  of which exponents", exponents, decimalOurs, strtoldReference, strtold);
    freelocale(cLocale); // the lambdas above have run
#else
    TimeRow("ParseDecimalNumberText (mix)", mix, decimalOurs, nullptr,
            "(strtold_l: glibc on x86 only)");
#endif
    TimeRow("ParseDecimalNumberText (integers)", plain, decimalOurs, uint64Reference,
            "std::from_chars<uint64_t>", 1.5);

    if (mismatches == 0)
        std::printf("\nAll %zu results exact: each equals the reference's value (the low 32 bits "
                    "of strtold_l's value truncated to int64, where it exists).\n",
                    checked);
    else
        std::printf("\n%d of %zu results differ from the reference (listed above).\n", mismatches,
                    checked);
    PrintWorstCases();
    return mismatches == 0 ? 0 : 1;
}
