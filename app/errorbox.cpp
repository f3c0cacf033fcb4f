#include "errorbox.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {
// The widest a line of the message may be: the width Qt's own message boxes wrap text at.
constexpr int WidestLine = 500;

// The screen the box opens on, and the window frame it will get there: the owner's, as the
// box's own is not known before it is shown.
QScreen *screenOf(const QWidget *owner)
{
    return owner ? owner->screen() : QGuiApplication::primaryScreen();
}

QMargins frameOf(const QWidget *window)
{
    return window && window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

// Beyond this many characters without a place to break a line, the text breaks anywhere: the
// layout looks for a break point from each line it must break anywhere to the end of the run,
// so a run of 100,000 digits would take it the run's length squared. Lines within such a run
// break at the same places either way; only where the run meets other text may a break fall
// elsewhere.
constexpr qsizetype LongestUnbrokenRun = 1000;

qsizetype longestRunWithoutBreak(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype longest = 0;
    qsizetype last = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        longest = qMax(longest, at - last);
        last = at;
    }
    return longest;
}

// What the lines of a message's beginning need, laid out as the view lays them out.
struct Beginning
{
    bool overflows = false; // taller than the room: the whole message cannot fit
    qreal widest = 0;       // the widest of the lines laid out
};

// Lays out the message's lines at `width` only until they are taller than `room`, so that a
// message of any length costs no more than a screenful. A paragraph cut short is laid out in
// growing pieces; the last two lines of a piece are not counted, as the text after the cut
// may still move their breaks. Each line counts without its leading, and paragraphs are split
// only at line feeds, so the height found is never more than the view's.
Beginning measureBeginning(const QString &text, const QFont &font, const QTextOption &option,
                           int width, int room)
{
    Beginning result;
    qreal height = 0;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        for (qsizetype piece = 4096;; piece *= 2) {
            const bool cut = end - start > piece;
            QTextLayout layout(text.mid(start, cut ? piece : end - start), font);
            layout.setTextOption(option);
            layout.setCacheEnabled(false);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(width);
            layout.endLayout();
            const int lines = layout.lineCount() - (cut ? 2 : 0);
            qreal paragraph = 0;
            for (int i = 0; i < lines; ++i) {
                const QTextLine line = layout.lineAt(i);
                paragraph += line.ascent() + line.descent();
                result.widest = qMax(result.widest, line.naturalTextWidth());
            }
            if (height + paragraph > room) {
                result.overflows = true;
                return result;
            }
            if (!cut) {
                height += paragraph;
                break;
            }
        }
        start = end + 1;
    }
    return result;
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
    fitToScreen();
}

QAbstractButton *ErrorBox::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

void ErrorBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event); // centres the box over its owner
    keepOnScreen();
    // A text of many paragraphs would otherwise be laid out bit by bit in the background after
    // the box opens, and its scroll bar would not yet reach the end. Here, after the view has
    // taken its size, the layout is finished once.
    m_view->document()->idealWidth();
    // What a message box tells a screen reader as it opens.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void ErrorBox::fitToScreen()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = screenOf(owner);
    if (!screen) {
        m_view->setPlainText(m_text);
        return;
    }
    // The font the view will draw with is settled by the style's polish.
    ensurePolished();
    const QMargins frame = frameOf(owner);
    const QSize room = screen->availableGeometry().size() -
                       QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QMargins margins = layout()->contentsMargins();
    const QSize buttons = m_buttons->sizeHint();
    const int roomWidth = room.width() - margins.left() - margins.right();
    const int roomHeight =
        room.height() - margins.top() - margins.bottom() - layout()->spacing() - buttons.height();

    const int widest = qMin(WidestLine, roomWidth);
    m_view->setLineWrapMode(QTextEdit::FixedPixelWidth);
    const int bar = m_view->verticalScrollBar()->sizeHint().width();
    if (longestRunWithoutBreak(m_text) > LongestUnbrokenRun)
        m_view->setWordWrapMode(QTextOption::WrapAnywhere);
    const Beginning beginning = measureBeginning(
        m_text, m_view->font(), m_view->document()->defaultTextOption(), widest, roomHeight);
    if (beginning.overflows) {
        // A message too long for the room is laid out once only, as the view draws it: laying
        // out 100,000 characters takes a noticeable time. It wraps at the width of the widest
        // line of its beginning and fills the room, with the scroll bar beside it. The view
        // takes its size and its wrapping width before the text, so that nothing it does as the
        // box is shown lays the text out again.
        const int width = qMin(qMax(int(std::ceil(beginning.widest)), buttons.width()), widest);
        const int viewWidth = qMin(width + bar, roomWidth);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_view->setLineWrapColumnOrWidth(viewWidth - bar);
        m_view->setFixedSize(viewWidth, qMax(roomHeight, m_view->fontMetrics().lineSpacing()));
        m_view->setPlainText(m_text);
        return;
    }

    // The text wrapped at the widest line allowed, then at the width of its widest line, which
    // breaks the lines at the same places. The view keeps to the width it is given here.
    m_view->setPlainText(m_text);
    m_view->setLineWrapColumnOrWidth(widest);
    const int width =
        qMin(qMax(int(std::ceil(m_view->document()->idealWidth())), buttons.width()), widest);
    m_view->setLineWrapColumnOrWidth(width);
    int height = int(std::ceil(m_view->document()->size().height()));
    int viewWidth = width;
    if (height > roomHeight) {
        height = qMax(roomHeight, m_view->fontMetrics().lineSpacing());
        // The scroll bar beside the text rather than over it, where there is room; where there
        // is not, the text wraps a little narrower.
        viewWidth = qMin(width + bar, roomWidth);
        if (viewWidth - bar < width)
            m_view->setLineWrapColumnOrWidth(viewWidth - bar);
    }
    m_view->setFixedSize(viewWidth, height);
}

void ErrorBox::keepOnScreen()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = screenOf(owner);
    if (!screen)
        return;
    // Centred over a large owner, the box may stand partly off the screen, and the dialog's own
    // correction only guesses at the frame.
    QMargins frame = frameOf(this);
    if (frame.isNull())
        frame = frameOf(owner);
    const QRect area = screen->availableGeometry();
    QRect outer = geometry().marginsAdded(frame);
    outer.moveRight(qMin(outer.right(), area.right()));
    outer.moveBottom(qMin(outer.bottom(), area.bottom()));
    outer.moveLeft(qMax(outer.left(), area.left()));
    outer.moveTop(qMax(outer.top(), area.top()));
    move(outer.topLeft());
}
