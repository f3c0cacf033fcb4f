// A floor for tintalo's start: the least a Qt Widgets program must do to show the texts of
// tintalo's first frame. A window of tintalo's size with only plain labels: every caption, the
// buttons' and the exit button's captions and the "0" of the entry boxes, each at its place, in
// the font tintalo draws it in (the desktop's Japanese sans-serif, found as tintalo finds it; 20 px
// bold, 11 px regular, 20 px regular), and nothing else: no entry boxes, buttons, scenes,
// animations, colours, title or icon. run.sh times tintalo and the minimal window against it: if
// this window cannot start within the target's ratio to the minimal one, no program that shows
// these texts can.
#include "japanesefont.h"
#include "startupheap.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <utility>

namespace {
QFont captionFont(const QString &family, int pixelSize, bool bold)
{
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// tintalo's labels grow around their boxes when the line is taller, keeping the box's centre line.
void addCaption(QWidget *window, const QString &text, const QFont &font, QRect box,
                Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter)
{
    auto *label = new QLabel(text, window);
    label->setFont(font);
    label->setAlignment(alignment);
    const int grow = qMax(0, QFontMetrics(font).height() - box.height() + 1) / 2;
    label->setGeometry(box.adjusted(0, -grow, 0, grow));
}
} // namespace

int main(int argc, char *argv[])
{
    // As tintalo: the start's allocations (the CJK faces' tables among them) mapped in one go.
    prepareStartupHeap();
    QApplication app(argc, argv);
    const QString family = japaneseSansSerifFamily();
    const QFont bold20 = captionFont(family, 20, true);
    const QFont regular11 = captionFont(family, 11, false);
    const QFont regular20 = captionFont(family, 20, false);

    QWidget window;
    window.resize(640, 558);
    // The components' captions: beside the entry boxes, and beside the typed number's bytes.
    for (const auto &[text, x] : {std::pair{"B", 32}, {"G", 200}, {"R", 376}}) {
        addCaption(&window, QString::fromLatin1(text), bold20, QRect(x, 32, 25, 15));
        addCaption(&window, QString::fromLatin1(text), bold20, QRect(x, 200, 25, 25));
    }
    // The entry boxes' "0", inside their frame and text margins.
    for (int x : {64, 240, 424})
        addCaption(&window, QStringLiteral("0"), bold20, QRect(x + 3, 32, 94, 22));
    const Qt::Alignment centred = Qt::AlignCenter;
    addCaption(&window, QStringLiteral("ＲＧＢ→数値"), bold20, QRect(456, 128, 137, 30), centred);
    addCaption(&window, QStringLiteral("数値→ＲＧＢ"), bold20, QRect(464, 304, 137, 30), centred);
    addCaption(&window,
               QStringLiteral("FontColor などの色プロパティにはこの形式の値を設定します"
                              "（RGB順の値は不可）"),
               regular11, QRect(40, 360, 473, 15));
    addCaption(&window, QStringLiteral("１６進"), regular11, QRect(40, 96, 57, 15));
    addCaption(&window, QStringLiteral("10進"), regular11, QRect(40, 128, 57, 15));
    // The exit button's caption, unturned.
    addCaption(&window, QStringLiteral("終了"), regular20, QRect(352, 464, 97, 41), centred);
    addCaption(&window, QStringLiteral("１６進入力は　0ｘ　をつける"), regular11,
               QRect(336, 280, 265, 15));
    window.show();
    return app.exec();
}
