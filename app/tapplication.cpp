#include "tapplication.h"

#include "accessibleinterfaces.h"
#include "errorbox.h"
#include "handlerguard.h"
#include "japanesefont.h"
#include "numbertext.h"
#include "qttranslations.h"
#include "startupheap.h"
#include "x11coverage.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QTimer>

#include <utility>

TApplication *Application = nullptr;

namespace {

// Runs `work` once `window` has shown its first frame, so that what that frame does not show
// never holds it up. The window's own paint event opens each frame; its children are painted and
// the frame is flushed to the window system before the loop takes the queued call. A window that
// is never exposed (started hidden on another workspace, say) gets the work after a second.
class AfterFirstFrame : public QObject
{
public:
    AfterFirstFrame(QWidget *window, std::function<void()> work)
        : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void run()
    {
        if (!m_work)
            return;
        parent()->removeEventFilter(this);
        std::exchange(m_work, {})();
        deleteLater();
    }

    std::function<void()> m_work;
};

} // namespace

// Q_INIT_RESOURCE may not stand inside a namespace or a class. The icons live in a static
// library, whose resource initialiser nothing would otherwise pull in.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

TApplication::TApplication()
{
    const QString decimalPoint = QLocale::system().decimalPoint();
    tintalo::SetDecimalSeparator(tintalo::DecimalSeparatorFromLocale(
        {QStringView(decimalPoint).utf16(), static_cast<std::size_t>(decimalPoint.size())}));
    Application = this;
    setExceptionHandler([this](std::exception_ptr error) { HandleException(error); });
    // Qt caches an object's accessible interface the first time anything asks for it, which a
    // label's setText in the definition's code already does while a reader is running: ours
    // must be in place before the first window exists.
    installAccessibleInterfaces();
}

TApplication::~TApplication()
{
    setExceptionHandler(nullptr);
    m_forms.clear();
    if (Application == this)
        Application = nullptr;
}

int TApplication::execute(const std::function<void()> &startup) noexcept
{
    try {
        startup();
        return 0;
    } catch (...) {
        HandleException(std::current_exception());
        return 1;
    }
}

void TApplication::Initialize()
{
    // Every text of the window is Japanese or mixes Japanese with Latin letters. Outside a
    // Japanese locale Qt's default family (DejaVu Sans, say) has no kana or kanji, so each text
    // would be set in two fonts of different shapes and heights, and its first drawing would go
    // through Qt's font fallback. The desktop's Japanese sans-serif has Latin letters of its own
    // and is what a Japanese desktop shows here anyway. The message box and the entry boxes'
    // menus share it.
    if (const QString family = japaneseSansSerifFamily(); !family.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamilies({family});
        QApplication::setFont(font);
    }
    QCoreApplication::setApplicationVersion(QStringLiteral(TINTALO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tintalo"));
    // Only closing the main form ends the program, never the closing of some other window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Installed before any window exists: a translator installed later sends every widget a
    // language change, and each repaints.
    installQtTranslations(*QCoreApplication::instance());
}

// Set once the first frame is on the screen (Run): nothing inside the window shows the icon, and
// decoding its pictures would hold up the first frame.
void TApplication::setWindowIcon()
{
    initIconResources();
    // Sizes for title bars, task bars and window switchers. The 256 px picture reaches the
    // desktop through the installed theme icon; decoding it here would cost more than the rest of
    // the window icon together, at every start.
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        // Named as PNG, and no guessing: a reader left to detect the format loads every image
        // format plugin (JPEG, GIF, ICO...) to ask it first, before the built-in PNG decoder.
        QImageReader reader(QStringLiteral(":/icons/tintalo-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);
}

void TApplication::Run()
{
    for (const auto &create : std::exchange(m_requests, {})) {
        m_forms.push_back(create());
        if (auto *form = qobject_cast<TForm *>(m_forms.back().get()))
            watchX11Coverage(*form);
    }
    if (m_forms.empty())
        return;
    m_mainForm = m_forms.front().get();
    if (auto *form = qobject_cast<TForm *>(m_mainForm))
        connect(form, &TForm::closed, this, &TApplication::Terminate);
    m_mainForm->show();
    new AfterFirstFrame(m_mainForm, [] {
        releaseStartupHeap();
        runHandler(&TApplication::setWindowIcon);
    });
    QApplication::exec();
}

void TApplication::Terminate()
{
    QCoreApplication::exit(0);
}

void TApplication::HandleException(std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const tintalo::Exception &exception) {
            ShowException(exception);
        } catch (...) {
            ShowException(tintalo::Exception(std::u16string()));
        }
    } catch (...) {
        // Showing the error failed (no memory left for the box): nothing more can be done,
        // and the loop must go on.
    }
}

QString TApplication::exceptionText(const std::u16string &message)
{
    QString text = QString::fromStdU16String(message);
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += u'.';
    return text;
}

void TApplication::ShowException(const tintalo::Exception &error)
{
    ErrorBox box(exceptionText(error.Message), m_mainForm);
    box.exec();
}
