/*
 * Builds the screen-pick and clipboard-paste commands on the form and keeps their state current.
 * Each trigger, clipboard change and screen pick runs inside runHandler before reaching the work,
 * and both commands end in the form's fill callback. The paste command's enabled state and label
 * follow the clipboard from construction on. The pick command stays enabled until refresh() or an
 * attempted pick finds the screen unreadable. The screen picker is made lazily, at most once, by
 * picker().
 */
#include "colorinputs.h"

#include "colorcode.h"
#include "handlerguard.h"
#include "screencolorpicker.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QWidget>

#include <utility>

namespace {
// Parses the clipboard's plain text as a CSS colour, empty when it holds none, so the paste
// command's state and the paste itself rest on the same test.
std::optional<tintalo::Components> clipboardColor()
{
    const QString text = QApplication::clipboard()->text();
    return tintalo::ParseCssColorText(
        {QStringView(text).utf16(), static_cast<std::size_t>(text.size())});
}
} // namespace

ColorInputs::ColorInputs(QWidget *form, Fill fill)
    : QObject(form), m_form(form), m_fill(std::move(fill)),
      m_pick(new QAction(QStringLiteral("画面から色を取得"), this)),
      m_paste(new QAction(QStringLiteral("クリップボードの色を取得"), this))
{
    m_pick->setObjectName(QStringLiteral("PickScreenColor"));
    m_paste->setObjectName(QStringLiteral("PasteColor"));
    m_pick->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    m_paste->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    // With a window context, the shortcuts fire anywhere in the form's window, not only while the
    // form has focus.
    for (QAction *action : {m_pick, m_paste}) {
        action->setShortcutContext(Qt::WindowShortcut);
        form->addAction(action);
    }
    connect(m_pick, &QAction::triggered, this,
            [this] { runHandler([this] { pickFromScreen(); }); });
    connect(m_paste, &QAction::triggered, this,
            [this] { runHandler([this] { takeFromClipboard(); }); });
    // A shortcut works only while its action is enabled, so the state follows the clipboard.
    // Whether the screen can be read is asked only once a pick is wanted: until then the command
    // stays enabled, so that its shortcut reaches pickFromScreen, which asks.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { runHandler([this] { refreshClipboard(); }); });
    // Sets the paste command's first state, since dataChanged reports only later changes.
    refreshClipboard();
}

ColorInputs::~ColorInputs() = default;

ScreenColorPicker *ColorInputs::picker()
{
    // The flag, not the pointer, records the attempt, so a platform with no picker (null) is not
    // asked again on every call.
    if (!m_pickerMade) {
        m_pickerMade = true;
        m_picker = makeScreenColorPicker();
        if (m_picker) {
            // Connected only once, when the picker is created, so each pick calls fill once.
            connect(m_picker.get(), &ScreenColorPicker::picked, this, [this](QRgb color) {
                runHandler([this, color] {
                    m_fill(tintalo::Components{qBlue(color), qGreen(color), qRed(color)});
                });
            });
        }
    }
    return m_picker.get();
}

void ColorInputs::refresh()
{
    refreshClipboard();
    ScreenColorPicker *screen = picker();
    m_pick->setEnabled(screen && screen->isAvailable());
}

void ColorInputs::refreshClipboard()
{
    const auto color = clipboardColor();
    m_paste->setEnabled(color.has_value());
    m_paste->setText(
        color ? QStringLiteral("クリップボードの色「%1」を取得")
                    .arg(QString::fromStdU16String(
                        tintalo::ColorToCodeTexts(
                            tintalo::ComponentsToColor(color->Blue, color->Green, color->Red))
                            .Css))
              : QStringLiteral("クリップボードの色を取得"));
}

void ColorInputs::pickFromScreen()
{
    ScreenColorPicker *screen = picker();
    if (!screen || !screen->isAvailable()) {
        m_pick->setEnabled(false);
        return;
    }
    // A trigger while a pick is already running is ignored rather than starting another.
    if (!screen->isPicking())
        screen->pick(m_form);
}

void ColorInputs::takeFromClipboard()
{
    if (const auto color = clipboardColor())
        m_fill(*color);
}
