#include "tedit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QValidator>

#include <limits>

namespace {
// Refuses a change that makes the text longer than the limit; a text already longer (set by
// the program) may still be shortened.
class LengthLimit : public QValidator
{
public:
    explicit LengthLimit(TEdit *edit) : QValidator(edit), m_edit(edit)
    {
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString &text) { m_length = text.size(); });
    }

    State validate(QString &input, int &) const override
    {
        if (input.size() <= TEdit::MaxTextLength || input.size() <= m_length)
            return Acceptable;
        // Validation runs inside the box's edit; the tip follows once it is done.
        QMetaObject::invokeMethod(m_edit, &TEdit::showTooLong, Qt::QueuedConnection);
        return Invalid;
    }

private:
    TEdit *m_edit;
    qsizetype m_length = 0;
};
} // namespace

// No StyledSettings stored: the font and colour are all the box's own.
TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent), TTextSettings(this, QPalette::Text, TStyledSettings())
{
    setFrame(false);
    setTextMargins(1, 0, 1, 0);
    // Qt's default limit of 32,767 characters cuts a longer paste short without a word, and the
    // command would then convert what is left as if it were the typed number. The limit that
    // holds instead refuses such an edit whole.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new LengthLimit(this));
    applyTextSettings();
}

void TEdit::showTooLong()
{
    QToolTip::showText(mapToGlobal(QPoint(0, height())),
                       QStringLiteral("%1 文字を超える文字列は入力できません").arg(MaxTextLength),
                       this);
}

// Whether pasting `mode`'s text would pass the limit; if so, says so.
bool TEdit::refusePaste(QClipboard::Mode mode)
{
    if (!validator()) // the limit taken off (bench/longtext measures the box without it)
        return false;
    const qsizetype pasted = QGuiApplication::clipboard()->text(mode).size();
    if (text().size() - selectedText().size() + pasted <= MaxTextLength || pasted == 0)
        return false;
    showTooLong();
    return true;
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Paste && !isReadOnly()) {
        // As the box's own edit chooses: Ctrl+Shift+Insert pastes the selection on X11.
        const bool selection = QGuiApplication::platformName() == QLatin1String("xcb") &&
                               event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               event->key() == Qt::Key_Insert;
        if (refusePaste(selection ? QClipboard::Selection : QClipboard::Clipboard)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection() && refusePaste(QClipboard::Selection)) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TEdit::setPassword(bool password)
{
    setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);
}
