// Other X clients asking the program for its selections, as a hostile client may: the real window
// on the X11 platform under a private Xvfb, and a second X connection that asks it for PRIMARY
// and CLIPBOARD. A malformed MULTIPLE request is refused, and the program carries on: it converts,
// copies again and answers the next request. Well-formed requests are answered as before.

#include "privateserver.h"
#include "tapplication.h"
#include "tform1.h"
#include "xcbreply.h"

#include <QClipboard>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A property's items: each atom in `format` bits (a 16-bit list is malformed: atoms are 32-bit).
QByteArray atoms(const std::vector<xcb_atom_t> &list, int format = 32)
{
    QByteArray data;
    for (const xcb_atom_t atom : list) {
        const quint16 half = quint16(atom);
        data.append(format == 32 ? reinterpret_cast<const char *>(&atom)
                                 : reinterpret_cast<const char *>(&half),
                    format / 8);
    }
    return data;
}

// The second client: one window of its own, whose properties the requests name.
class Peer
{
public:
    Peer() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, 0, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(m_connection);
    }
    ~Peer() { xcb_disconnect(m_connection); }

    bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    xcb_atom_t atom(const char *name) const { return internAtom(m_connection, name); }

    void setProperty(xcb_atom_t property, xcb_atom_t type, uint8_t format, const QByteArray &data)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, property, type, format,
                            uint32_t(data.size() / (format / 8)), data.constData());
    }

    struct Property
    {
        xcb_atom_t type = XCB_NONE;
        QByteArray data;
    };

    Property property(xcb_atom_t property) const
    {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, false, m_window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
                                   nullptr));
        if (!reply)
            return {};
        return {reply->type,
                QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()))};
    }

    // Asks the owner of `selection` to convert it to `target` into `property` and lets the
    // program run until it answers. Returns the answer's property (None: refused), or nothing if
    // no answer came within ten seconds.
    std::optional<xcb_atom_t> convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property)
    {
        xcb_convert_selection(m_connection, m_window, selection, target, property,
                              XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QTest::qWait(2);
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const Reply<xcb_generic_event_t> owned(event);
                if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    continue;
                const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
                if (notify->selection == selection && notify->target == target)
                    return notify->property;
            }
            if (!isConnected())
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Asks for several targets at once (MULTIPLE): the pairs of target and property go in a
    // property of the peer's in items of `format` bits.
    std::optional<xcb_atom_t>
    convertMultiple(xcb_atom_t selection, const std::vector<xcb_atom_t> &pairs, uint8_t format = 32)
    {
        const xcb_atom_t list = atom("TINTALO_TEST_LIST");
        setProperty(list, atom("ATOM_PAIR"), format, atoms(pairs, format));
        return convert(selection, atom("MULTIPLE"), list);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_NONE;
};

// Makes the program the owner of `selection` as a user does: selects the blue box's text, which
// puts it in PRIMARY, and for CLIPBOARD copies it too.
void own(const QByteArray &selection)
{
    TEdit *edit = Form1->Edit1;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    if (selection == "CLIPBOARD")
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
}
} // namespace

class TestSelectionRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void malformedMultipleIsRefused_data();
    void malformedMultipleIsRefused();
    void wellFormedMultipleIsAnswered_data();
    void wellFormedMultipleIsAnswered();

private:
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<Peer> m_peer;
};

void TestSelectionRequests::initTestCase()
{
    m_application = std::make_unique<TApplication>();
    m_application->Initialize();
    m_application->CreateForm(Form1);
    // Run would enter the loop for good; the test takes its turns of it instead.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    m_application->Run();
    QVERIFY(Form1);
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    m_peer = std::make_unique<Peer>();
    QVERIFY(m_peer->isConnected());
}

void TestSelectionRequests::cleanupTestCase()
{
    m_peer.reset();
    m_application.reset();
}

void TestSelectionRequests::malformedMultipleIsRefused_data()
{
    QTest::addColumn<QByteArray>("selection");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("atomCount");

    QTest::newRow("PRIMARY, 7 atoms") << QByteArray("PRIMARY") << 32 << 7;
    QTest::newRow("CLIPBOARD, 7 atoms") << QByteArray("CLIPBOARD") << 32 << 7;
    QTest::newRow("CLIPBOARD, 1 atom") << QByteArray("CLIPBOARD") << 32 << 1;
    QTest::newRow("PRIMARY, no atoms") << QByteArray("PRIMARY") << 32 << 0;
    QTest::newRow("CLIPBOARD, 16-bit items") << QByteArray("CLIPBOARD") << 16 << 8;
    QTest::newRow("CLIPBOARD, 257 pairs") << QByteArray("CLIPBOARD") << 32 << 514;
}

void TestSelectionRequests::malformedMultipleIsRefused()
{
    QFETCH(QByteArray, selection);
    QFETCH(int, format);
    QFETCH(int, atomCount);
    Peer &peer = *m_peer;
    const xcb_atom_t selectionAtom = peer.atom(selection.constData());
    const xcb_atom_t text = peer.atom("UTF8_STRING");
    const xcb_atom_t result = peer.atom("TINTALO_TEST_RESULT");

    Form1->Edit1->setText(QStringLiteral("255"));
    own(selection);
    QVERIFY(selection == "PRIMARY" ? QGuiApplication::clipboard()->ownsSelection()
                                   : QGuiApplication::clipboard()->ownsClipboard());

    std::vector<xcb_atom_t> pairs;
    for (int i = 0; i < atomCount; ++i)
        pairs.push_back(i % 2 ? result : text);
    const std::optional<xcb_atom_t> answer =
        peer.convertMultiple(selectionAtom, pairs, uint8_t(format));
    QVERIFY2(answer, "no answer");
    QCOMPARE(*answer, xcb_atom_t(XCB_NONE));

    // The program carries on: it converts, copies again and answers the next request.
    Form1->Edit2->setText(QStringLiteral("128"));
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Label4->text(), QStringLiteral("FF0080FF"));
    Form1->Edit1->setText(QStringLiteral("17"));
    own(selection);
    QCOMPARE(peer.convert(selectionAtom, text, result), std::optional<xcb_atom_t>(result));
    QCOMPARE(peer.property(result).data, QByteArray("17"));
}

void TestSelectionRequests::wellFormedMultipleIsAnswered_data()
{
    QTest::addColumn<QByteArray>("selection");
    QTest::newRow("PRIMARY") << QByteArray("PRIMARY");
    QTest::newRow("CLIPBOARD") << QByteArray("CLIPBOARD");
}

void TestSelectionRequests::wellFormedMultipleIsAnswered()
{
    QFETCH(QByteArray, selection);
    Peer &peer = *m_peer;
    const xcb_atom_t selectionAtom = peer.atom(selection.constData());
    const xcb_atom_t list = peer.atom("TINTALO_TEST_LIST");
    const xcb_atom_t first = peer.atom("TINTALO_TEST_FIRST");
    const xcb_atom_t second = peer.atom("TINTALO_TEST_SECOND");

    Form1->Edit1->setText(QStringLiteral("64"));
    own(selection);
    const std::optional<xcb_atom_t> answer = peer.convertMultiple(
        selectionAtom, {peer.atom("UTF8_STRING"), first, peer.atom("TARGETS"), second});
    QCOMPARE(answer, std::optional<xcb_atom_t>(list));
    QCOMPARE(peer.property(first).data, QByteArray("64"));
    const Peer::Property targets = peer.property(second);
    QCOMPARE(targets.type, xcb_atom_t(XCB_ATOM_ATOM));
    QVERIFY(targets.data.contains(atoms({peer.atom("UTF8_STRING")})));
}

// Runs the tests on the X11 platform of a private Xvfb; skips them when no Xvfb can be started.
int main(int argc, char *argv[])
{
    const PrivateServer xvfb = startPrivateXvfb();
    if (!xvfb) {
        std::fputs("SKIP: Xvfb could not be started (scripts/deps.sh installs it)\n", stdout);
        return 77;
    }
    QApplication application(argc, argv);
    TestSelectionRequests test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_selectionrequests.moc"
