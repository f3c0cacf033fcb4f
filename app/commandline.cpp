/*
 * Decides from the raw arguments whether the program runs without its window, and carries out that
 * run. isCommandLineRun looks through argv for a known option name before any "--". runCommandLine
 * sets up Qt's core application, its name, its version and the locale's decimal separator, then
 * hands the arguments to Run. Run takes out the texts that follow --to-number and checks the
 * command line, where a usage error returns 2. It then calls the same conversion commands the
 * window uses and prints one line. A conversion error prints the window's message and returns 1.
 */
#include "commandline.h"

#include "commands.h"
#include "exception.h"
#include "localenumbers.h"
#include "tapplication.h"
#include "terminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

const QString kHelp = QStringLiteral(
    "Usage: tintalo                      opens the window\n"
    "       tintalo --to-number B G R    prints the number of the components B, G, R\n"
    "       tintalo --to-rgb TEXT        prints the B, G, R bytes of the number TEXT\n"
    "       tintalo --help | --version\n"
    "\n"
    "Converts colours between B, G, R components and packed ARGB numbers as the\n"
    "window does, and prints the results as it shows them, on one line:\n"
    "  --to-number 255 0 0    FF0000FF 4278190335     the number (alpha FF) in\n"
    "                                                 hexadecimal and decimal\n"
    "  --to-rgb 0xFF102030    48 32 16 FF102030 4279246896\n"
    "                         B, G, R, the 8 hexadecimal digits and, for hexadecimal\n"
    "                         input (with 0x or 0X), the decimal form\n"
    "The texts are read as the window reads its boxes; the three after --to-number\n"
    "are taken as they stand, even when they begin with \"-\". A text that is not a\n"
    "number prints the window's message on stderr and the exit status is 1; a wrong\n"
    "command line gives the status 2.\n"
    "\n"
    "Options:\n"
    "  -h, --help       Prints this help.\n"
    "  -v, --version    Prints the version.\n");

// Each name that makes isCommandLineRun choose the window-less run, whether given alone or
// followed by "=value".
constexpr std::string_view kOptionNames[] = {"-h", "--help",    "-?",          "--help-all",
                                             "-v", "--version", "--to-number", "--to-rgb"};

// A view of the QString's UTF-16 code units with no copy, so it is valid only while the QString
// lives.
std::u16string_view textOf(const QString &text)
{
    return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

QString toQString(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

int Run(QStringList arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Prints this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Prints the version."));
    // Described in kHelp.
    const QCommandLineOption toNumber(QStringLiteral("to-number"));
    const QCommandLineOption toRgb(QStringLiteral("to-rgb"), QString(), QStringLiteral("TEXT"));
    parser.addOptions({help, version, toNumber, toRgb});

    // The three texts after --to-number are its own, whatever they look like: a negative
    // component would otherwise read as an option.
    QStringList components;
    // Index 0 is the program's name, so at > 0 skips it; only the first exact "--to-number" is
    // found. For "tintalo --to-number -1 256 300", at is 1, components becomes {"-1", "256",
    // "300"}, and the parser sees only "--to-number". Fewer than three following texts yield a
    // shorter list, which is rejected below.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--to-number")); at > 0) {
        components = arguments.mid(at + 1, 3);
        arguments.remove(at + 1, components.size());
    }

    const auto usageError = [](const QString &reason) {
        writeToTerminal(stderr, QStringLiteral("tintalo: %1\nTry 'tintalo --help'.\n").arg(reason));
        return 2;
    };
    // Fails on an unknown option or on --to-rgb without its text, for example.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help) || arguments.contains(QStringLiteral("--help-all"))) {
        writeToTerminal(stdout, kHelp);
        return 0;
    }
    if (parser.isSet(version)) {
        writeToTerminal(stdout,
                        QStringLiteral("tintalo %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    // A fourth text after the three components of --to-number ends up here.
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'")
                              .arg(parser.positionalArguments().constFirst()));
    const bool numberWanted = parser.isSet(toNumber);
    // Both options given, or neither, makes the two flags equal.
    if (numberWanted == parser.isSet(toRgb))
        return usageError(QStringLiteral("give one of --to-number and --to-rgb"));
    if (numberWanted && components.size() != 3)
        return usageError(QStringLiteral("--to-number needs three texts: B G R"));
    // The parser keeps a value for every --to-rgb given, so a repeat is refused rather than one of
    // them chosen.
    if (parser.values(toRgb).size() > 1)
        return usageError(QStringLiteral("give --to-rgb once"));

    try {
        if (numberWanted) {
            const tintalo::RgbToNumberResult result = tintalo::RgbToNumber(
                textOf(components[0]), textOf(components[1]), textOf(components[2]));
            writeToTerminal(stdout, toQString(result.HexText) + u' ' +
                                        toQString(result.DecimalText) + u'\n');
        } else {
            const tintalo::NumberToRgbResult result =
                tintalo::NumberToRgb(textOf(parser.value(toRgb)));
            // Printed in the order B, G, R, then the eight hexadecimal digits; the decimal form
            // follows only when the command gives one, which is for hexadecimal input.
            QString line = QStringList{toQString(result.BlueText), toQString(result.GreenText),
                                       toQString(result.RedText), toQString(result.HexText)}
                               .join(u' ');
            if (!result.DecimalText.empty())
                line += u' ' + toQString(result.DecimalText);
            writeToTerminal(stdout, line + u'\n');
        }
        return 0;
    } catch (const tintalo::Exception &error) {
        // The same wording the window's error box would show for this message.
        writeToTerminal(stderr, TApplication::exceptionText(error.Message) + u'\n');
        return 1;
    }
}

} // namespace

bool isCommandLineRun(int argc, const char *const *argv)
{
    // Starts at 1 to skip the program's name; a "--" ends the search, so options after it never
    // count.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return false;
        // "--to-rgb=0xFF" matches "--to-rgb" because the text is longer, starts with the name and
        // has '=' right after its 8 characters.
        for (std::string_view name : kOptionNames)
            if (argument == name ||
                (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
                 argument[name.size()] == '='))
                return true;
    }
    return false;
}

int runCommandLine(int argc, char *argv[]) noexcept
{
    // Done first, so that anything written later, even the out-of-memory line, reaches the
    // terminal that started the program.
    attachToParentTerminal();
    try {
        // Qt's core application only: its arguments in the system's own encoding, no display.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tintalo"));
        QCoreApplication::setApplicationVersion(QStringLiteral(TINTALO_VERSION));
        // Set before Run, so the texts are read with the same separator the window uses.
        useLocaleDecimalSeparator();
        return Run(QCoreApplication::arguments());
    } catch (...) {
        std::fputs("tintalo: out of memory\n", stderr);
        return 1;
    }
}
