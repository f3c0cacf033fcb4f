#include "errorbox.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {
// The widest a line of the message may be: the width Qt's own message boxes wrap text at.
constexpr int WidestLine = 500;

// The screen the box opens on, and the window frame it will get there: the owner's, as the
// box's own is not known before it is shown.
QScreen *ScreenOf(const QWidget *owner)
{
    return owner ? owner->screen() : QGuiApplication::primaryScreen();
}

QMargins FrameOf(const QWidget *window)
{
    return window && window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}
} // namespace

ErrorBox::ErrorBox(const QString &text, QWidget *owner)
    : QDialog(owner), m_text(text), m_view(new QTextEdit(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok, this))
{
    setWindowTitle(QString());
    m_view->setReadOnly(true);
    m_view->setUndoRedoEnabled(false);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drawn on the box's background, as a message box's text is.
    m_view->viewport()->setAutoFillBackground(false);
    m_view->document()->setDocumentMargin(0);
    m_view->setPlainText(text);

    m_buttons->setCenterButtons(
        style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
    // Some styles decorate dialog buttons with an icon; the box shows no icon at all.
    okButton()->setIcon(QIcon());
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addWidget(m_buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    okButton()->setFocus();
    FitToScreen();
}

QAbstractButton *ErrorBox::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

void ErrorBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event); // centres the box over its owner
    KeepOnScreen();
    // What a message box tells a screen reader as it opens.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void ErrorBox::FitToScreen()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = ScreenOf(owner);
    if (!screen)
        return;
    // The font the view will draw with is settled by the style's polish.
    ensurePolished();
    const QMargins frame = FrameOf(owner);
    const QSize room = screen->availableGeometry().size() -
                       QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QMargins margins = layout()->contentsMargins();
    const QSize buttons = m_buttons->sizeHint();
    const int roomWidth = room.width() - margins.left() - margins.right();
    const int roomHeight =
        room.height() - margins.top() - margins.bottom() - layout()->spacing() - buttons.height();

    // The text wrapped at the widest line allowed, then at the width of its widest line, which
    // breaks the lines at the same places. The view keeps to the width it is given here.
    const int widest = qMin(WidestLine, roomWidth);
    m_view->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_view->setLineWrapColumnOrWidth(widest);
    const int width = qMin(qMax(int(std::ceil(m_view->document()->idealWidth())), buttons.width()),
                           widest);
    m_view->setLineWrapColumnOrWidth(width);
    int height = int(std::ceil(m_view->document()->size().height()));
    int viewWidth = width;
    if (height > roomHeight) {
        height = qMax(roomHeight, m_view->fontMetrics().lineSpacing());
        // The scroll bar beside the text rather than over it, where there is room; where there
        // is not, the text wraps a little narrower.
        const int bar = m_view->verticalScrollBar()->sizeHint().width();
        viewWidth = qMin(width + bar, roomWidth);
        if (viewWidth - bar < width)
            m_view->setLineWrapColumnOrWidth(viewWidth - bar);
    }
    m_view->setFixedSize(viewWidth, height);
}

void ErrorBox::KeepOnScreen()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = ScreenOf(owner);
    if (!screen)
        return;
    // Centred over a large owner, the box may stand partly off the screen, and the dialog's own
    // correction only guesses at the frame.
    QMargins frame = FrameOf(this);
    if (frame.isNull())
        frame = FrameOf(owner);
    const QRect area = screen->availableGeometry();
    QRect outer = geometry().marginsAdded(frame);
    outer.moveRight(qMin(outer.right(), area.right()));
    outer.moveBottom(qMin(outer.bottom(), area.bottom()));
    outer.moveLeft(qMax(outer.left(), area.left()));
    outer.moveTop(qMax(outer.top(), area.top()));
    move(outer.topLeft());
}
