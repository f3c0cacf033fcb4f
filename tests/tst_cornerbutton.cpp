// The exit button's recorded look: painted at any opacity it must give the pixels of the style
// drawing the button directly with that opacity (Qt blends each primitive on its own, so one
// cached image blended once would not), in every state, and an opacity change must not make
// the style draw again.

#include "layeredpicture.h"
#include "tcornerbutton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr QRgb Blue = 0xFF0000FF, Yellow = 0xFFFFFF00;

// Two colours under the button, so that a wrong blend shows in some channel wherever it is.
class Backdrop : public QWidget
{
public:
    Backdrop()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(200, 140);
    }
    static void fill(QPainter &painter, QSize size)
    {
        painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor::fromRgb(Blue));
        painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                         QColor::fromRgb(Yellow));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        fill(painter, size());
    }
};

class ProbeButton : public TCornerButton
{
public:
    using QPushButton::initStyleOption;
    using TCornerButton::TCornerButton;
};

int largestDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

class TestCornerButton : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void matchesDirectDrawing_data();
    void matchesDirectDrawing();
    void opacityAloneRecordsNothing();
    void layersSplitWhereDrawingsOverlap_data();
    void layersSplitWhereDrawingsOverlap();

private:
    // The backdrop with the button as the style draws it directly at the button's opacity.
    QImage directDrawing() const;

    Backdrop *m_backdrop = nullptr;
    ProbeButton *m_button = nullptr;
};

void TestCornerButton::init()
{
    // The exit button's own values.
    m_backdrop = new Backdrop;
    m_button = new ProbeButton(m_backdrop);
    m_button->setText(QStringLiteral("終了"));
    QFont font = m_button->font();
    font.setPixelSize(20);
    m_button->setFont(font);
    m_button->Scale()->setX(1.2);
    m_button->Scale()->setY(0.8);
    m_button->setRotationAngle(-30);
    m_button->setGeometry(QRect(41, 53, 97, 41));
    m_backdrop->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_backdrop));
}

void TestCornerButton::cleanup()
{
    delete m_backdrop;
}

QImage TestCornerButton::directDrawing() const
{
    const qreal dpr = m_backdrop->devicePixelRatioF();
    QImage image(m_backdrop->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    Backdrop::fill(painter, m_backdrop->size());
    const QPoint at = m_button->pos();
    painter.setClipRegion(m_button->mask().translated(at));
    painter.translate(at);
    painter.setOpacity(m_button->Opacity());
    painter.setFont(m_button->font());
    painter.setPen(m_button->palette().color(m_button->foregroundRole()));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    painter.setTransform(m_button->boxToParent() * QTransform::fromTranslate(-at.x(), -at.y()),
                         true);
    QStyleOptionButton option;
    m_button->initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), m_button->bounds().size());
    m_button->style()->drawControl(QStyle::CE_PushButton, &option, &painter, m_button);
    return image;
}

void TestCornerButton::matchesDirectDrawing_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("state");
    // Rounding of the recorded 8-bit pixels: up to 3 levels through Qt's x86 blending, 4 through
    // its portable blending (ARM), which rounds its products differently. At full opacity the
    // button is drawn directly.
    QTest::addColumn<int>("tolerance");
    const int rounding = 4;
    QTest::newRow("0.3") << 0.3 << "" << rounding;
    QTest::newRow("0.65") << 0.65 << "" << rounding;
    QTest::newRow("0.999") << 0.999 << "" << rounding;
    QTest::newRow("1") << 1.0 << "" << 0;
    QTest::newRow("0.5 pressed") << 0.5 << "pressed" << rounding;
    QTest::newRow("0.5 keyboard focus") << 0.5 << "focus" << rounding;
    QTest::newRow("0.5 disabled") << 0.5 << "disabled" << rounding;
    QTest::newRow("0.5 new text") << 0.5 << "text" << rounding;
    QTest::newRow("0.5 turned further") << 0.5 << "turned" << rounding;
}

void TestCornerButton::matchesDirectDrawing()
{
    QFETCH(double, opacity);
    QFETCH(QString, state);
    QFETCH(int, tolerance);
    // Recorded once in the plain state first, so a look that is not recorded again shows.
    m_button->setOpacity(0.3);
    m_backdrop->grab();
    QCOMPARE(m_button->faceRecordCount(), 1);

    if (state == "pressed")
        m_button->setDown(true);
    else if (state == "focus") {
        m_backdrop->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_backdrop));
        QTest::keyClick(m_backdrop, Qt::Key_Tab);
        QVERIFY(m_button->hasFocus());
        QStyleOptionButton option;
        m_button->initStyleOption(&option);
        QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
    } else if (state == "disabled")
        m_button->setEnabled(false);
    else if (state == "text")
        m_button->setText(QStringLiteral("閉じる"));
    else if (state == "turned")
        m_button->setRotationAngle(-45);
    m_button->setOpacity(opacity);
    const QImage painted = m_backdrop->grab().toImage();
    const int difference = largestDifference(painted, directDrawing());
    QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
}

void TestCornerButton::opacityAloneRecordsNothing()
{
    for (double opacity = 0.3; opacity < 0.99; opacity += 0.05) {
        m_button->setOpacity(opacity);
        m_backdrop->grab();
    }
    QCOMPARE(m_button->faceRecordCount(), 1);
    m_button->setDown(true);
    m_backdrop->grab();
    QCOMPARE(m_button->faceRecordCount(), 2);
    m_button->setOpacity(0.4);
    m_backdrop->grab();
    QCOMPARE(m_button->faceRecordCount(), 2);
}

void TestCornerButton::layersSplitWhereDrawingsOverlap_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("whole pixel") << QPointF(3, 2) << 1.0;
    QTest::newRow("half pixel") << QPointF(3.5, 2.25) << 1.0;
    QTest::newRow("dpr 1.5") << QPointF(3, 2) << 1.5;
}

// Two disjoint fills share a layer; an outlined ellipse over one of them is two primitives, its
// fill and its outline, which start a layer each, and so does the text over them. Painted with
// an opacity, the layers give what the painter gives when it draws them one by one.
void TestCornerButton::layersSplitWhereDrawingsOverlap()
{
    QFETCH(QPointF, origin);
    QFETCH(qreal, dpr);
    auto draw = [](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(2, 2, 30, 20), QColor(200, 30, 30));
        p.fillRect(QRectF(40, 2, 30, 20), QColor(30, 200, 30, 180));
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(QRectF(10, 5, 40, 25));
        p.drawText(QRectF(0, 0, 80, 40), Qt::AlignCenter, QStringLiteral("Ab"));
    };
    auto backdrop = [&] {
        QImage image(QSize(90, 50) * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(QColor::fromRgb(Blue));
        return image;
    };

    QImage direct = backdrop(), layered = backdrop();
    {
        QPainter p(&direct);
        p.translate(origin);
        p.setOpacity(0.55);
        draw(p);
    }
    LayeredPicture picture;
    {
        QPainter p(&layered);
        p.translate(origin);
        p.setOpacity(0.55);
        picture.record(p, draw);
        QVERIFY(picture.fits(p));
        picture.paint(p);
    }
    QCOMPARE(picture.layers().size(), 4);
    const int difference = largestDifference(layered, direct);
    QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
}

QTEST_MAIN(TestCornerButton)
#include "tst_cornerbutton.moc"
