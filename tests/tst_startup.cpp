// The built program started where Qt finds no window system: one line on stderr saying why, and
// exit status 1, where Qt alone would abort with a core dump.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void noWindowSystem_data();
    void noWindowSystem();
};

void TestStartup::noWindowSystem_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("line"); // a pattern
    // A display number with no server behind it: no socket of that name.
    const QString dead = QStringLiteral(":4093");
#ifndef Q_OS_WIN
    // Windows always has its window system; the X11 and Wayland cases are the other systems'.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/.X11-unix/X4093")));
    QTest::newRow("DISPLAY unset")
        << QString() << QString()
        << QRegularExpression::escape("tintalo: cannot open the window: no display (neither "
                                      "DISPLAY nor WAYLAND_DISPLAY is set)");
    QTest::newRow("DISPLAY=:4093, no server")
        << QString() << dead
        << "tintalo: cannot open the window: could not connect to display :4093";
    QTest::newRow("QT_QPA_PLATFORM=xcb, DISPLAY=:4093")
        << "xcb" << dead << "tintalo: cannot open the window: could not connect to display :4093";
#endif
    QTest::newRow("QT_QPA_PLATFORM=nonsense")
        << "nonsense" << dead
        << "tintalo: cannot open the window: no Qt platform plugin \"nonsense\" \\(there are: "
           ".*offscreen.*\\)";
}

void TestStartup::noWindowSystem()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, line);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_SCALE_FACTOR"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    // A core file, should the program abort after all, would be left behind here.
    QTemporaryDir directory;
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(directory.path());
    program.start(QStringLiteral(TINTALO_EXECUTABLE), {});
    QVERIFY(program.waitForFinished(20000));
    QString stderrText = QString::fromUtf8(program.readAllStandardError());
#ifdef Q_OS_WIN
    // The C run-time ends the lines of a text stream with CR LF there.
    stderrText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(stderrText.endsWith(u'\n') && stderrText.count(u'\n') == 1, qPrintable(stderrText));
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(line))
                 .match(stderrText.chopped(1))
                 .hasMatch(),
             qPrintable(stderrText));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
