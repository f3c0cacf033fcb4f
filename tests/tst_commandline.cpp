// The command line of the built program: each argument list with what it prints on stdout and
// stderr and its exit status. Every run is made where no window system can be found, so a run
// that reached for the display would fail with Qt's own complaint instead of these texts.

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void run_data();
    void run();
};

namespace {
// Escapes a literal text so it can stand in a pattern; run anchors every pattern, so the text must
// then match the whole stream.
QString exactly(const QString &text)
{
    return QRegularExpression::escape(text);
}
} // namespace

void TestCommandLine::run_data()
{
    QTest::addColumn<QStringList>("arguments");
    // An empty pattern, anchored, matches only an empty stream, so QString() means nothing may be
    // printed there.
    QTest::addColumn<QString>("out"); // patterns, matched whole
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    // An error line after "tintalo: " with any non-empty text, then the hint to try --help; these
    // runs exit with status 2.
    const QString usage = QStringLiteral("tintalo: [^\\n]+\\nTry 'tintalo --help'.\\n");
    // The help must start with the usage line and name the three options in this order; (.|\n) is
    // used because . does not match a newline.
    const QString help = QStringLiteral("Usage: tintalo (.|\\n)*--to-number B G R(.|\\n)*"
                                        "--to-rgb TEXT(.|\\n)*--version(.|\\n)*");

    // Help and version
    QTest::newRow("--help") << QStringList{"--help"} << help << QString() << 0;
    QTest::newRow("-h") << QStringList{"-h"} << help << QString() << 0;
    QTest::newRow("--version") << QStringList{"--version"} << exactly("tintalo 1.0.0.0\n")
                               << QString() << 0;
    // RGB to number, as the upper half of the window shows it
    QTest::newRow("--to-number 255 0 0") << QStringList{"--to-number", "255", "0", "0"}
                                         << exactly("FF0000FF 4278190335\n") << QString() << 0;
    QTest::newRow("--to-number 0 0 0") << QStringList{"--to-number", "0", "0", "0"}
                                       << exactly("FF000000 4278190080\n") << QString() << 0;
    // The same low-byte packing as ComponentsToColor: -1, 256 and 300 give FF2C00FF.
    QTest::newRow("--to-number -1 256 300") << QStringList{"--to-number", "-1", "256", "300"}
                                            << exactly("FF2C00FF 4281073919\n") << QString() << 0;
    // An integer argument may also be written in hexadecimal with 0x.
    QTest::newRow("--to-number 0xFF 0 0") << QStringList{"--to-number", "0xFF", "0", "0"}
                                          << exactly("FF0000FF 4278190335\n") << QString() << 0;
    // A bad number prints only to stderr and exits with status 1.
    QTest::newRow("--to-number abc 0 0") << QStringList{"--to-number", "abc", "0", "0"} << QString()
                                         << exactly("''abc'' は整数ではありません.\n") << 1;
    // The first bad text decides, as in the window.
    QTest::newRow("--to-number 1 x y") << QStringList{"--to-number", "1", "x", "y"} << QString()
                                       << exactly("''x'' は整数ではありません.\n") << 1;
    // Number to RGB, as the lower half shows it
    QTest::newRow("--to-rgb 0xFF102030")
        << QStringList{"--to-rgb", "0xFF102030"} << exactly("48 32 16 FF102030 4279246896\n")
        << QString() << 0;
    // The output lists blue, green and red first, the order --to-number takes them: 65280 is
    // 0xFF00, so green is 255.
    QTest::newRow("--to-rgb 65280")
        << QStringList{"--to-rgb", "65280"} << exactly("0 255 0 0000FF00\n") << QString() << 0;
    // The option may also be joined to its value with =, and the value may be written with an
    // exponent: 1e3 is 1000 = 0x3E8, so blue is 0xE8 = 232 and green 3.
    QTest::newRow("--to-rgb=1e3") << QStringList{"--to-rgb=1e3"} << exactly("232 3 0 000003E8\n")
                                  << QString() << 0;
    // A negative value wraps to 32 bits: 2^32 − 16 = 4294967280 = FFFFFFF0.
    QTest::newRow("--to-rgb -0x10")
        << QStringList{"--to-rgb", "-0x10"} << exactly("240 255 255 FFFFFFF0 4294967280\n")
        << QString() << 0;
    QTest::newRow("--to-rgb xyz") << QStringList{"--to-rgb", "xyz"} << QString()
                                  << exactly("'xyz' は浮動小数点数ではありません.\n") << 1;
    // A full-width x does not count as the hexadecimal prefix, so the text is refused.
    QTest::newRow("--to-rgb 0ｘFF") << QStringList{"--to-rgb", "0ｘFF"} << QString()
                                    << exactly("'0ｘFF' は浮動小数点数ではありません.\n") << 1;
    QTest::newRow("--to-rgb (empty)") << QStringList{"--to-rgb", ""} << QString()
                                      << exactly("'' は浮動小数点数ではありません.\n") << 1;
    QTest::newRow("--to-rgb 10x5") << QStringList{"--to-rgb", "10x5"} << QString()
                                   << exactly("''10x5'' は整数ではありません.\n") << 1;
    // A wrong command line
    QTest::newRow("--to-number 1 2")
        << QStringList{"--to-number", "1", "2"} << QString() << usage << 2;
    // Wrong argument counts, a repeated option, both options at once and an unknown option are all
    // usage errors with status 2.
    QTest::newRow("--to-rgb") << QStringList{"--to-rgb"} << QString() << usage << 2;
    QTest::newRow("--to-rgb 1 2") << QStringList{"--to-rgb", "1", "2"} << QString() << usage << 2;
    QTest::newRow("--to-rgb 1 --to-rgb 2")
        << QStringList{"--to-rgb", "1", "--to-rgb", "2"} << QString() << usage << 2;
    QTest::newRow("--to-number 1 2 3 --to-rgb 4")
        << QStringList{"--to-number", "1", "2", "3", "--to-rgb", "4"} << QString() << usage << 2;
    QTest::newRow("--to-rgb 1 --bogus")
        << QStringList{"--to-rgb", "1", "--bogus"} << QString() << usage << 2;
}

void TestCommandLine::run()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, status);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY or WAYLAND_DISPLAY no window system can be reached; LANG and LC_NUMERIC are
    // removed so that only LC_ALL below sets the locale.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "LANG", "LC_NUMERIC"})
        environment.remove(QString::fromLatin1(name));
    // A platform name that does not exist makes any attempt to open the GUI fail.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nonsense"));
    // A fixed C locale keeps number reading and printing the same on every machine, and UTF-8
    // matches the fromUtf8 decoding below.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TINTALO_EXECUTABLE), arguments);
    // A run that hangs fails after 20 s instead of blocking the test.
    QVERIFY(program.waitForFinished(20000));
    // A crash would give a CrashExit, and its exit code would mean nothing.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    const auto whole = [](const QString &pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    };
    // On a mismatch the text actually printed is shown in the failure message.
    QVERIFY2(whole(out).match(stdOut).hasMatch(), qPrintable(stdOut));
    QVERIFY2(whole(err).match(stdErr).hasMatch(), qPrintable(stdErr));
    QCOMPARE(program.exitCode(), status);
}

// The test itself opens no window; it only starts the program as another process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
