// How the window answers long texts, in ms (median and fastest of five runs unless said):
//
//   QT_QPA_PLATFORM=offscreen bench_longtext [--error-box | --paste [--without-limit]]
//
// By default, texts of 10, 32,767 (Qt's default limit of an entry box) and 100,000 characters:
// the click to the first drawing of the error box, with digits (no place to break a line) and
// Japanese (a place between any two characters), the only rows with --error-box; the click to
// the result; a key typed at the end; the conversion command alone.
// --paste: texts pasted into Edit4, one short of its limit and past it, of digits and of mixed
// text (bidirectional controls, Hebrew, Arabic, emoji, combining marks): the paste, a key, the
// click to the error box, and the resident memory once the box is cleared, once each;
// --without-limit takes the limit off the box. The window runs in-process through the shell.

#include "benchtools.h"
#include "commands.h"
#include "errorbox.h"
#include "tapplication.h"
#include "tform1.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

constexpr int Long = 100000;

struct Figure
{
    double median, fastest;
};

template <typename Run> Figure FiveRuns(Run &&run)
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i)
        ms.push_back(run());
    return {median(ms), *std::min_element(ms.begin(), ms.end())};
}

// Handles the events that a click or key has caused, the repaint among them.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Ends a nested wait once the error box's text has been painted, and dismisses the box.
// Times from `start`, which the caller starts just before the click.
class ErrorBoxWatch : public QObject
{
public:
    explicit ErrorBoxWatch(const QElapsedTimer &start) : m_start(start)
    {
        qApp->installEventFilter(this);
    }
    ~ErrorBoxWatch() override { qApp->removeEventFilter(this); }

    // The box's nested loop may have seen it all before the click returned.
    double Wait()
    {
        while (m_ms < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return m_ms;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *box = widget ? qobject_cast<ErrorBox *>(widget->window()) : nullptr;
        if (!box || widget != box->textView()->viewport())
            return false;
        m_seen = true;
        // The paint event runs once this filter returns; what comes next comes after it.
        QTimer::singleShot(0, this, [this, box] {
            m_ms = msSince(m_start);
            box->okButton()->click();
        });
        return false;
    }

private:
    const QElapsedTimer &m_start;
    bool m_seen = false;
    double m_ms = -1;
};

// Clicks `button` and waits until the error box has been drawn (`toBox`), or until the result
// the click wrote has been drawn.
double ClickToPaint(QAbstractButton *button, bool toBox)
{
    QElapsedTimer start;
    std::optional<ErrorBoxWatch> watch;
    if (toBox)
        watch.emplace(start);
    start.start();
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(Form1, button->rect().center()));
    if (toBox)
        return watch->Wait();
    Settle();
    return msSince(start);
}

double KeyToPaint(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QElapsedTimer start;
    start.start();
    QTest::keyClick(Form1->windowHandle(), key, modifiers);
    Settle();
    return msSince(start);
}

QString Repeated(const QString &piece, int length)
{
    return piece.repeated(length / int(piece.size()) + 1).left(length);
}

QString Padded(const QString &tail, int length)
{
    return QString(length - tail.size(), u'0') + tail;
}

// Rows of median / fastest at 10, 32,767 and 100,000 characters and the ratio of the last to the
// first; with `errorBoxOnly` the error box's texts alone.
void Benchmark(bool errorBoxOnly)
{
    const int lengths[] = {10, 32767, Long};
    std::printf("%-46s %15s %15s %15s %7s\n", "ms: median / fastest", "10 characters", "32,767",
                "100,000", "ratio");
    const auto row = [&](const char *what, auto run) {
        std::printf("%-46s", what);
        Figure figures[3] = {};
        for (int i = 0; i < 3; ++i) {
            figures[i] = FiveRuns([&] { return run(lengths[i]); });
            std::printf(" %7.1f/%7.1f", figures[i].median, figures[i].fastest);
        }
        std::printf(" %6.0fx\n", figures[2].median / std::max(figures[0].median, 0.001));
        std::fflush(stdout);
    };
    // The texts the error box is tried with end in a letter, so the digits are not a number.
    row("Button2, bad text, digits: click to error box", [](int length) {
        Form1->Edit4->setText(Repeated(QStringLiteral("9"), length - 1) + u'z');
        return ClickToPaint(Form1->Button2, true);
    });
    row("Button2, bad text, Japanese: click to error box", [](int length) {
        Form1->Edit4->setText(Repeated(QStringLiteral("整数ではありません"), length));
        return ClickToPaint(Form1->Button2, true);
    });
    if (errorBoxOnly)
        return;
    row("Button2, valid number: click to result", [](int length) {
        Form1->Edit4->setText(Padded(QStringLiteral("4278190335"), length));
        return ClickToPaint(Form1->Button2, false);
    });
    row("Edit4: a key typed at the end, to drawn", [](int length) {
        Form1->Edit4->setText(Padded(QStringLiteral("1"), length));
        Form1->Edit4->setFocus();
        Form1->Edit4->end(false);
        QCoreApplication::processEvents();
        return KeyToPaint(Qt::Key_5);
    });
    row("NumberToRgb alone, valid number", [](int length) {
        const std::u16string text = Padded(QStringLiteral("4278190335"), length).toStdU16String();
        QElapsedTimer start;
        start.start();
        const auto result = tintalo::NumberToRgb(text);
        const double ms = msSince(start);
        return result.HexText == u"FF0000FF" ? ms : -1;
    });
}

void PasteBenchmark(bool withoutLimit)
{
    if (withoutLimit)
        Form1->Edit4->setValidator(nullptr);
    // Right-to-left override and isolate, Hebrew, Arabic, an emoji (two code units), a letter
    // with a combining acute, a space.
    const QString mixed =
        QStringLiteral("a\u202E\u05D0\u05D1\u2067\u0627\u0644\U0001F600e\u0301 \u2069\u202C9");
    std::printf("Pasted into Edit4, %s\n%-30s %9s %9s %9s %9s %9s\n",
                withoutLimit ? "without the limit" : "with the limit", "", "taken", "paste ms",
                "key ms", "box ms", "RSS MB");
    for (const int length : {TEdit::MaxTextLength - 1, 1000000, 5000000}) {
        for (const bool isMixed : {false, true}) {
            Form1->Edit4->clear();
            QGuiApplication::clipboard()->setText(
                Repeated(isMixed ? mixed : QStringLiteral("9"), length));
            Form1->Edit4->setFocus();
            QCoreApplication::processEvents();
            const double paste = KeyToPaint(Qt::Key_V, Qt::ControlModifier);
            const bool taken = Form1->Edit4->text().size() == length;
            Form1->Edit4->end(false);
            const double key = KeyToPaint(Qt::Key_Z);
            const double box = ClickToPaint(Form1->Button2, true);
            Form1->Edit4->setFocus();
            Form1->Edit4->selectAll();
            QTest::keyClick(Form1->windowHandle(), Qt::Key_Delete);
            QGuiApplication::clipboard()->clear();
            Settle();
            std::printf("  %-28s %9s %9.1f %9.1f %9.1f %9.1f\n",
                        qPrintable(QString("%1 %2").arg(length).arg(isMixed ? "mixed" : "digits")),
                        taken ? "whole" : "refused", paste, key, box,
                        statusMiB(0, "VmRSS").value_or(-1));
            std::fflush(stdout);
        }
    }
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication toolkit(argc, argv);
    TApplication application;
    return application.execute([] {
        Application->Initialize();
        Application->CreateForm(Form1);
        QTimer::singleShot(0, [] {
            if (QTest::qWaitForWindowExposed(Form1)) {
                const QStringList arguments = QCoreApplication::arguments();
                if (arguments.contains(QStringLiteral("--paste"))) {
                    PasteBenchmark(arguments.contains(QStringLiteral("--without-limit")));
                } else {
                    Benchmark(arguments.contains(QStringLiteral("--error-box")));
                }
            }
            Form1->close();
        });
        Application->Run();
    });
}
