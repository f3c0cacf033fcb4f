// How the window answers texts of 100,000 characters, the longest a user is likely to paste and
// three times Qt's default limit of an entry box: the time from the click on a button to the
// first drawing of the error box (a bad text) or of the result (a valid one), a key typed at the
// end of such a text, and the conversion command alone. Each figure is the median and the
// fastest of a few runs, in milliseconds, beside the same figures for a text of 10 characters.
//
//   QT_QPA_PLATFORM=offscreen bench_longtext [--error-box]
//
// A second table gives the time from the click to the error box for the texts the box is tried
// with: 32,767 characters (Qt's default limit of an entry box) and 100,000, of digits (no place
// to break a line) and of Japanese (a place to break between any two characters).
//
// The program runs in-process through the shell, as the real one does: the click goes to the
// window at the button's centre and the error box is the shell's own. "To error box" ends once
// the box's text has had its paint event; "to result" and a key end once the events that the
// click or key caused, the repaint among them, have been handled.

#include "commands.h"
#include "errorbox.h"
#include "tapplication.h"
#include "tform1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr int Long = 100000;

// Ends a nested wait once `target` (or an ErrorBox's text when `target` is null) has been
// painted, and dismisses the box.
class PaintWatch : public QObject
{
public:
    // Times from `start`, which the caller starts just before the click or key.
    PaintWatch(QWidget *target, const QElapsedTimer &start) : m_target(target), m_start(start)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    // Milliseconds until the painting has been done. An error box's nested loop may have seen it
    // all before the click returned.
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
        ErrorBox *box = nullptr;
        if (!m_target) {
            box = widget ? qobject_cast<ErrorBox *>(widget->window()) : nullptr;
            if (!box || widget != box->textView()->viewport())
                return false;
        } else if (widget != m_target) {
            return false;
        }
        m_seen = true;
        // The paint event runs once this filter returns; what comes next comes after it.
        QTimer::singleShot(0, this, [this, box] {
            m_ms = double(m_start.nsecsElapsed()) / 1e6;
            if (box)
                box->okButton()->click();
        });
        return false;
    }

private:
    QWidget *m_target;
    const QElapsedTimer &m_start;
    bool m_seen = false;
    double m_ms = -1;
};

void Click(QAbstractButton *button)
{
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(Form1, button->rect().center()));
}

// Clicks `button` and waits until the error box has been drawn (`toBox`), or until the result
// the click wrote has been drawn: the handler writes the labels, and the repaint it asks for is
// done by the events that follow.
double ClickToPaint(QAbstractButton *button, bool toBox)
{
    QElapsedTimer start;
    std::optional<PaintWatch> watch;
    if (toBox)
        watch.emplace(nullptr, start);
    start.start();
    Click(button);
    if (toBox)
        return watch->Wait();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return double(start.nsecsElapsed()) / 1e6;
}

struct Figure
{
    double median, fastest;
};

template <typename F> Figure Measure(F &&run)
{
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i)
        ms.push_back(run());
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

void Print(const char *what, Figure longText, Figure shortText)
{
    std::printf("%-44s %9.1f %9.1f   %9.1f %9.1f   %7.0fx\n", what, longText.median,
                longText.fastest, shortText.median, shortText.fastest,
                longText.median / std::max(shortText.median, 0.001));
}

void Benchmark()
{
    const auto padded = [](const QString &tail, int length) {
        return QString(length - tail.size(), u'0') + tail;
    };
    std::printf("%-44s %19s   %19s   %8s\n", "", "100,000 characters", "10 characters", "ratio");
    std::printf("%-44s %9s %9s   %9s %9s\n", "", "median", "fastest", "median", "fastest");
    const auto both = [&](const char *what, auto run) {
        const Figure longText = Measure([&] { return run(Long); });
        const Figure shortText = Measure([&] { return run(10); });
        Print(what, longText, shortText);
        std::fflush(stdout);
    };

    both("Button2, bad text: click to error box (ms)", [&](int length) {
        Form1->Edit4->setText(padded(QStringLiteral("z"), length));
        return ClickToPaint(Form1->Button2, true);
    });
    both("Button1, bad texts: click to error box (ms)", [&](int length) {
        for (TEdit *edit : {Form1->Edit1, Form1->Edit2, Form1->Edit3})
            edit->setText(padded(QStringLiteral("z"), length));
        return ClickToPaint(Form1->Button1, true);
    });
    both("Button2, valid number: click to result (ms)", [&](int length) {
        Form1->Edit4->setText(padded(QStringLiteral("4278190335"), length));
        return ClickToPaint(Form1->Button2, false);
    });
    both("Button1, valid numbers: click to result (ms)", [&](int length) {
        for (TEdit *edit : {Form1->Edit1, Form1->Edit2, Form1->Edit3})
            edit->setText(padded(QStringLiteral("255"), length));
        return ClickToPaint(Form1->Button1, false);
    });
    both("Edit4: a key typed at the end, to drawn (ms)", [&](int length) {
        Form1->Edit4->setText(padded(QStringLiteral("1"), length));
        Form1->Edit4->setFocus();
        Form1->Edit4->end(false);
        QCoreApplication::processEvents();
        QElapsedTimer start;
        start.start();
        QTest::keyClick(Form1->windowHandle(), Qt::Key_5);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return double(start.nsecsElapsed()) / 1e6;
    });
    both("NumberToRgb alone, valid number (ms)", [&](int length) {
        const std::u16string text = padded(QStringLiteral("4278190335"), length).toStdU16String();
        QElapsedTimer start;
        start.start();
        const auto result = tintalo::NumberToRgb(text);
        const double ms = double(start.nsecsElapsed()) / 1e6;
        return result.HexText == u"FF0000FF" ? ms : -1;
    });
}

void ErrorBoxBenchmark()
{
    const auto repeated = [](const QString &piece, int length) {
        return piece.repeated(length / int(piece.size()) + 1).left(length);
    };
    std::printf("\n%-44s %9s %9s\n", "Button2, bad text: click to error box (ms)", "median",
                "fastest");
    for (const int length : {32767, Long}) {
        for (const bool japanese : {false, true}) {
            // Ends in a letter, so the digits are not a number either.
            const QString text = japanese ? repeated(QStringLiteral("整数ではありません"), length)
                                          : repeated(QStringLiteral("9"), length - 1) + u'z';
            const Figure figure = Measure([&] {
                Form1->Edit4->setText(text);
                return ClickToPaint(Form1->Button2, true);
            });
            const QByteArray what = QStringLiteral("  %1 %2")
                                        .arg(length)
                                        .arg(japanese ? "Japanese" : "digits")
                                        .toUtf8();
            std::printf("%-44s %9.1f %9.1f\n", what.constData(), figure.median, figure.fastest);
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
                if (!QCoreApplication::arguments().contains(QStringLiteral("--error-box")))
                    Benchmark();
                ErrorBoxBenchmark();
            }
            Form1->close();
        });
        Application->Run();
    });
}
