// Long use of the window in-process: thousands of conversions, failing and succeeding, through
// the buttons and the error boundary, and a hundred of the shell's error boxes, leave the heap
// where it was; 100,000 digits pasted into every box, neither stalls the
// window nor stops it converting.
// The sanitizer build runs this too, with LeakSanitizer watching the same paths.

#include "errorbox.h"
#include "handlerguard.h"
#include "numbertext.h"
#include "tanimationclock.h"
#include "tapplication.h"
#include "tform1.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cstddef>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's allocator interface, whose header GCC does not ship.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Bytes the program has allocated and not freed.
qint64 HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

qint64 ResidentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Presses OK on every message box as soon as it is shown, as a quick user would, and keeps
// what the last one said.
class BoxDismisser : public QObject
{
public:
    BoxDismisser() { qApp->installEventFilter(this); }
    ~BoxDismisser() override { qApp->removeEventFilter(this); }

    int count = 0;
    QString lastText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<ErrorBox *>(watched)) {
                ++count;
                lastText = box->text();
                QPointer<ErrorBox> guard(box);
                QMetaObject::invokeMethod(
                    this,
                    [guard] {
                        if (guard)
                            guard->okButton()->click();
                    },
                    Qt::QueuedConnection);
            }
        return false;
    }
};

// The offscreen platform says so for every message box it shows; a thousand boxes would bury
// the test's own output (and Qt Test stops printing after 2000 messages).
QtMessageHandler PreviousHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    PreviousHandler(type, context, message);
}

} // namespace

class TestEndurance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void manyConversionsKeepTheHeapFlat();
    void errorBoxesKeepTheHeapFlat();
    void longestTextsStayResponsive();

private:
    // One failing and one succeeding run of each button; `i` varies the values.
    void Round(int i);
    void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<BoxDismisser> m_boxes;
};

void TestEndurance::initTestCase()
{
    // The shell's error display, with its message box.
    m_application = std::make_unique<TApplication>();
    PreviousHandler = qInstallMessageHandler(QuietHandler);
}

void TestEndurance::init()
{
    // The animations held still: every new opacity of the fading exit button would take a new
    // entry of Qt's gradient cache (60 of them, some 12 kB each) and hide what is measured here.
    // Long runs of the animation are a matter for the benchmarks, not this test.
    TAnimationClock::instance()->setTimeSource([] { return 0.0; });
    m_form.reset(loadForm<TForm1>());
    Form1 = m_form.get();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_boxes = std::make_unique<BoxDismisser>();
}

void TestEndurance::cleanup()
{
    m_boxes.reset();
    Form1 = nullptr;
    m_form.reset();
}

void TestEndurance::Round(int i)
{
    TForm1 &f = *m_form;
    f.Edit1->setText(QString::number(i % 256));
    f.Edit2->setText(QString::number((i * 7) % 256));
    f.Edit3->setText("x");
    f.Button1->click(); // fails on R
    f.Edit3->setText(QString::number((i * 13) % 256));
    f.Button1->click();
    f.Edit4->setText("0ｘFF"); // the hint's full-width x: the decimal path, and fails
    f.Button2->click();
    f.Edit4->setText("0x" + QString::number(0x10000u * quint32(i) + 0x80u, 16));
    f.Button2->click();
}

// Every error leaves its handler through the same boundary as in the program; here the boundary
// counts them instead of showing a box each (the boxes have their own test below), so that two
// thousand conversions take a few seconds even under the sanitizers.
void TestEndurance::manyConversionsKeepTheHeapFlat()
{
    TForm1 &f = *m_form;
    int errors = 0;
    const ExceptionHandler shell = setExceptionHandler([&errors](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const tintalo::ConversionError &) {
            ++errors;
        } catch (...) {
        }
    });
    const auto restore = qScopeGuard([&shell] { setExceptionHandler(shell); });

    // 1000 failing and 1000 succeeding conversions, painted now and then as they would be
    // between a user's clicks.
    const auto rounds = [this] {
        for (int i = 0; i < 500; ++i) {
            Round(i);
            if (i % 10 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    };
    // Warm-up: the first results and paints fill Qt's caches (glyphs, text layouts, styles), and
    // some only grow with new values; the same rounds a second time must add nothing.
    rounds();
    const qint64 heapBefore = HeapInUse();
    const qint64 rssBefore = ResidentKb();
    QElapsedTimer timer;
    timer.start();
    rounds();
    const qint64 growth = HeapInUse() - heapBefore;
    qInfo("1000 failing and 1000 succeeding conversions in %lld ms: heap %+lld bytes, "
          "VmRSS %+lld kB",
          timer.elapsed(), growth, ResidentKb() - rssBefore);
    QCOMPARE(errors, 2 * 500 * 2);
    QCOMPARE(m_boxes->count, 0);
    QCOMPARE(f.Label12->text(), "01F30080");
    // A leak of even 8 bytes a conversion would show as 16 kB.
    QVERIFY2(growth < 16 * 1024, qPrintable(QString::number(growth)));
}

// The shell's real error display: a modal box per failure, dismissed at once.
void TestEndurance::errorBoxesKeepTheHeapFlat()
{
    TForm1 &f = *m_form;
    f.Edit3->setText("x");
    f.Edit4->setText("0ｘFF");
    const auto fail = [&f](int times) {
        for (int i = 0; i < times; ++i)
            (i % 2 ? f.Button2 : f.Button1)->click();
    };
    fail(20);
    QCoreApplication::processEvents();
    const qint64 heapBefore = HeapInUse();
    QElapsedTimer timer;
    timer.start();
    fail(100);
    QCoreApplication::processEvents();
    const qint64 growth = HeapInUse() - heapBefore;
    qInfo("100 error boxes in %lld ms: heap %+lld bytes", timer.elapsed(), growth);
    QCOMPARE(m_boxes->count, 120);
    QVERIFY(m_boxes->lastText.contains("0ｘFF"));
    // A box is some tens of kilobytes while it is up; 16 kB is far less than one box kept.
    QVERIFY2(growth < 16 * 1024, qPrintable(QString::number(growth)));
}

void TestEndurance::longestTextsStayResponsive()
{
    TForm1 &f = *m_form;
    // Pasted as a user would, and far past Qt's default limit of 32,767 characters, which the
    // boxes do not keep: a box takes the whole paste.
    const int longest = 100000;
    QApplication::clipboard()->setText(QString(longest, u'9'));
    for (TEdit *edit : {f.Edit1, f.Edit2, f.Edit3, f.Edit4}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->text().size(), longest);
    }

    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(f.Button1), static_cast<QAbstractButton *>(f.Button2)}) {
        QElapsedTimer timer;
        timer.start();
        Click(button);
        qInfo("%s with %d digits in each box: %lld ms, box text of %lld characters",
              qPrintable(button->objectName()), longest, timer.elapsed(),
              qlonglong(m_boxes->lastText.size()));
    }
    QCOMPARE(m_boxes->count, 2);
    QVERIFY(m_boxes->lastText.contains(QString(longest, u'9')));
    QCOMPARE(f.Label4->text(), QString());

    // The loop still answers a timer promptly.
    QElapsedTimer timer;
    timer.start();
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(fired, 1000);
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));

    // And converts again.
    f.Edit1->setText("255");
    f.Edit2->setText("0");
    f.Edit3->setText("0");
    Click(f.Button1);
    QCOMPARE(f.Label4->text(), "FF0000FF");
    QCOMPARE(m_boxes->count, 2);
}

QTEST_MAIN(TestEndurance)
#include "tst_endurance.moc"
