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
    // The environment, as NAME=value; an empty XDG_RUNTIME_DIR stands for a fresh directory.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("line"); // a pattern, after "tintalo: cannot open the window: "
    const QString plugins = QStringLiteral("\\(there are: .*offscreen.*\\)");
    QTest::newRow("QT_QPA_PLATFORM=nonsense")
        << QStringList{"QT_QPA_PLATFORM=nonsense", "DISPLAY=:4093"}
        << "no Qt platform plugin \"nonsense\" " + plugins;
#ifndef Q_OS_WIN
    // Windows always has its window system; the X11 and Wayland cases are the other systems'.
    // A display number with no server behind it: no socket of that name.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/.X11-unix/X4093")));
    QTest::newRow("nothing set") << QStringList()
                                 << QRegularExpression::escape(
                                        "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    QTest::newRow("DISPLAY=:4093, no server")
        << QStringList{"DISPLAY=:4093"} << "could not connect to display :4093";
    QTest::newRow("QT_QPA_PLATFORM=xcb, DISPLAY=:4093")
        << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:4093"}
        << "could not connect to display :4093";
    QTest::newRow("WAYLAND_DISPLAY=nothing, DISPLAY unset")
        << QStringList{"WAYLAND_DISPLAY=nothing"}
        << QRegularExpression::escape("could not connect to Wayland display nothing "
                                      "(XDG_RUNTIME_DIR is not set); no X11 display (DISPLAY is "
                                      "not set)");
    QTest::newRow("QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY=nothing")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=nothing", "XDG_RUNTIME_DIR="}
        << "could not connect to Wayland display /.*/nothing";
    QTest::newRow("QT_QPA_PLATFORM=nonsense;wayland;xcb, nothing set")
        << QStringList{"QT_QPA_PLATFORM=nonsense;wayland;xcb"}
        << "no Qt platform plugin \"nonsense\" " + plugins +
               QRegularExpression::escape("; no Wayland display (XDG_RUNTIME_DIR is not set); no "
                                          "X11 display (DISPLAY is not set)");
    QTest::newRow("QT_QPA_PLATFORM=wayland;xcb, DISPLAY=:4093")
        << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:4093", "XDG_RUNTIME_DIR="}
        << "could not connect to Wayland display /.*/wayland-0; could not connect to display :4093";
#endif
}

void TestStartup::noWindowSystem()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, line);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                             "QT_SCALE_FACTOR", "XDG_RUNTIME_DIR"})
        variables.remove(QString::fromLatin1(name));
    // A core file, should the program abort after all, would be left behind here.
    QTemporaryDir directory;
    QTemporaryDir runtimeDirectory;
    QFile::setPermissions(runtimeDirectory.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString &variable : environment) {
        const QString name = variable.section(u'=', 0, 0);
        const QString value = variable.section(u'=', 1);
        variables.insert(name, name == QLatin1String("XDG_RUNTIME_DIR") && value.isEmpty()
                                   ? runtimeDirectory.path()
                                   : value);
    }
    QProcess program;
    program.setProcessEnvironment(variables);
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
    // The one line, and nothing before it.
    QVERIFY2(stderrText.endsWith(u'\n') && stderrText.count(u'\n') == 1, qPrintable(stderrText));
    QVERIFY2(QRegularExpression(
                 QRegularExpression::anchoredPattern("tintalo: cannot open the window: " + line))
                 .match(stderrText.chopped(1))
                 .hasMatch(),
             qPrintable(stderrText));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
