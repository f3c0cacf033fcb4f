// Picking a colour through the desktop portal, through the real window, against a stand-in
// portal on a private bus: the colour the portal hands back fills B, G and R and runs the
// conversion; a cancel changes nothing; where no portal, or one too old to pick, answers, the
// command is disabled. The test starts its own dbus-daemon; it is skipped only where that
// cannot start.

#include "portalcolorpicker.h"
#include "privateserver.h"
#include "tapplication.h"
#include "tform1.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>

#ifdef __linux__
#include <unistd.h>
#endif
#include <limits>
#include <memory>

namespace {

struct Answer
{
    uint version = 2;
    uint response = 0; // 0 picked, 1 cancelled by the user
    double red = 0, green = 0, blue = 0;
};

// What a desktop's portal does for PickColor, reduced to the answer the test asks for.
class StandInScreenshot : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)

public:
    StandInScreenshot(QDBusConnection bus, Answer answer) : m_bus(bus), m_answer(answer) {}
    uint version() const { return m_answer.version; }

public slots:
    QDBusObjectPath PickColor(const QString &, const QVariantMap &options,
                              const QDBusMessage &message)
    {
        const QString sender = message.service().mid(1).replace(u'.', u'_');
        const QDBusObjectPath request(QStringLiteral("/org/freedesktop/portal/desktop/request/") +
                                      sender + u'/' + options.value("handle_token").toString());
        message.setDelayedReply(true);
        m_bus.send(message.createReply(QVariant::fromValue(request)));
        QDBusArgument color;
        color.beginStructure();
        color << m_answer.red << m_answer.green << m_answer.blue;
        color.endStructure();
        QDBusMessage response = QDBusMessage::createSignal(
            request.path(), QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        response << m_answer.response
                 << QVariantMap{{QStringLiteral("color"), QVariant::fromValue(color)}};
        m_bus.send(response);
        return request;
    }

private:
    QDBusConnection m_bus;
    Answer m_answer;
};

// The stand-in runs in a process of its own, as a portal does: this test program started again
// with the answer on its command line (StandInMain). The window asks it with a blocking call.
class StandInPortal
{
public:
    explicit StandInPortal(const Answer &answer)
    {
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--stand-in-portal"), QString::number(answer.version),
                         QString::number(answer.response), QString::number(answer.red, 'g', 17),
                         QString::number(answer.green, 'g', 17),
                         QString::number(answer.blue, 'g', 17)});
        m_process.waitForStarted(10000);
        // Ready once its name is on the bus.
        m_ready = QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.portal.Desktop"));
            },
            60000);
    }
    bool isReady() const { return m_ready; }
    ~StandInPortal()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        const bool gone = QTest::qWaitFor([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.portal.Desktop"));
        });
        Q_UNUSED(gone); // a stand-in that will not go is ended with the test
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace

class TestPortalPick : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void picked_data();
    void picked();
    void cancelChangesNothing();
    void disabledWithoutPicking_data();
    void disabledWithoutPicking();

private:
    QStringList Boxes() const
    {
        return {m_form->Edit1->text(), m_form->Edit2->text(), m_form->Edit3->text()};
    }
    QAction *Command() const
    {
        return m_form->findChild<QAction *>(QStringLiteral("PickScreenColor"));
    }

    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<StandInPortal> m_portal;
};

void TestPortalPick::initTestCase()
{
    m_application = std::make_unique<TApplication>();
    m_application->Initialize();
    setScreenColorPickerFactory([] { return std::make_unique<PortalColorPicker>(); });
}

void TestPortalPick::init()
{
    m_form.reset(loadForm<TForm1>());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestPortalPick::cleanup()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_form.reset();
    m_portal.reset();
}

void TestPortalPick::picked_data()
{
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("green");
    QTest::addColumn<double>("blue");
    QTest::addColumn<QStringList>("boxes"); // B, G, R
    QTest::addColumn<QString>("number");
    QTest::newRow("30/255, 144/255, 1")
        << 30 / 255.0 << 144 / 255.0 << 1.0 << QStringList{"255", "144", "30"} << "FF1E90FF";
    QTest::newRow("0, 0, 0") << 0.0 << 0.0 << 0.0 << QStringList{"0", "0", "0"} << "FF000000";
    // Rounded to the nearest byte
    QTest::newRow("0.5, 0.1, 0.998")
        << 0.5 << 0.1 << 0.998 << QStringList{"254", "26", "128"} << "FF801AFE";
    // A portal answering outside 0 to 1 is held to it.
    QTest::newRow("1.5, -0.2, NaN") << 1.5 << -0.2 << std::numeric_limits<double>::quiet_NaN()
                                    << QStringList{"0", "0", "255"} << "FFFF0000";
}

void TestPortalPick::picked()
{
    QFETCH(double, red);
    QFETCH(double, green);
    QFETCH(double, blue);
    QFETCH(QStringList, boxes);
    QFETCH(QString, number);
    m_portal = std::make_unique<StandInPortal>(Answer{2, 0, red, green, blue});
    QVERIFY(m_portal->isReady());
    QVERIFY(Command());
    Command()->trigger();
    QTRY_COMPARE(m_form->Label4->text(), number);
    QCOMPARE(Boxes(), boxes);
}

// The user cancels in the desktop's picker; the next pick works.
void TestPortalPick::cancelChangesNothing()
{
    m_portal = std::make_unique<StandInPortal>(Answer{2, 1, 1.0, 1.0, 1.0});
    QVERIFY(m_portal->isReady());
    Command()->trigger();
    QTest::qWait(200);
    QCOMPARE(Boxes(), (QStringList{"0", "0", "0"}));
    QCOMPARE(m_form->Label4->text(), QString());
    m_portal.reset(); // the name is free before the next stand-in takes it
    m_portal = std::make_unique<StandInPortal>(Answer{2, 0, 1.0, 0.0, 0.0});
    QVERIFY(m_portal->isReady());
    Command()->trigger();
    QTRY_COMPARE(Boxes(), (QStringList{"0", "0", "255"}));
}

void TestPortalPick::disabledWithoutPicking_data()
{
    QTest::addColumn<bool>("portal");
    QTest::newRow("no portal") << false;
    QTest::newRow("portal version 1") << true;
}

// The menu shows the command disabled, and its shortcut does nothing.
void TestPortalPick::disabledWithoutPicking()
{
    QFETCH(bool, portal);
    if (portal)
        m_portal = std::make_unique<StandInPortal>(Answer{1, 0, 1.0, 1.0, 1.0});
    QVERIFY(!portal || m_portal->isReady());
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(m_form->windowHandle(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(200);
    QCOMPARE(Boxes(), (QStringList{"0", "0", "0"}));
    QVERIFY(!Command()->isEnabled());
    QTest::mouseClick(m_form->windowHandle(), Qt::RightButton, {}, QPoint(620, 70));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(menu->actions().contains(Command()));
    QVERIFY(!Command()->isEnabled());
}

// Runs on a private session bus of its own, whatever the environment says.
// The stand-in portal's process: answers PickColor with the answer it was given, until ended.
static int StandInMain(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 7)
        return 2;
    const Answer answer{arguments[2].toUInt(), arguments[3].toUInt(), arguments[4].toDouble(),
                        arguments[5].toDouble(), arguments[6].toDouble()};
    QDBusConnection bus = QDBusConnection::sessionBus();
    StandInScreenshot screenshot(bus, answer);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &screenshot,
                            QDBusConnection::ExportAllSlots |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    // It ends with the test, even with one that aborts.
    QTimer parent;
    QObject::connect(&parent, &QTimer::timeout, [] {
        if (getppid() == 1)
            QCoreApplication::quit();
    });
    parent.start(200);
    return QCoreApplication::exec();
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--stand-in-portal") == 0)
        return StandInMain(argc, argv);
    QTemporaryDir directory;
    const QString config = directory.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" +
        directory.path().toUtf8() +
        "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    const PrivateServer bus =
        startPrivateServer(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    if (!bus) {
        std::puts("SKIP: dbus-daemon cannot start (scripts/deps.sh installs it)");
        return 77;
    }

    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestPortalPick test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portalpick.moc"
