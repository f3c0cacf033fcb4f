// What a screen reader reads of the running window, through Qt's accessibility interfaces (the
// same ones the AT-SPI bridge serves): the tree's consistency, the names of the entry boxes,
// buttons and result labels, the preview's spheres with their colours, and the event that tells
// a reader about a new colour. The animation clock runs on a test clock, so nothing moves unless
// a test moves it.

#include "accessibleinterfaces.h"
#include "tanimationclock.h"
#include "tform1.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

QAccessibleInterface *Accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString Name(QObject *object)
{
    return Accessible(object)->text(QAccessible::Name);
}

QString Description(QObject *object)
{
    return Accessible(object)->text(QAccessible::Description);
}

// The interfaces that `object` lists among its relations of kind `kind`.
QList<QObject *> Related(QObject *object, QAccessible::Relation kind)
{
    QList<QObject *> related;
    for (const auto &[other, relation] : Accessible(object)->relations(kind))
        related << other->object();
    return related;
}

// The events of our interfaces; the offscreen platform has no bridge that would take them.
QList<QPair<QObject *, QAccessible::Event>> &Events()
{
    static QList<QPair<QObject *, QAccessible::Event>> events;
    return events;
}

void CollectEvent(QAccessibleEvent *event)
{
    Events().append({event->object(), event->type()});
}

int EventCount(QObject *object, QAccessible::Event type)
{
    return int(Events().count({object, type}));
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void treeIsConsistent();
    void window();
    void entryBoxes_data();
    void entryBoxes();
    void buttons_data();
    void buttons();
    void resultLabels();
    void preview();
    void sphereExtentFollowsItsShape();
    void sphereDescriptionFollowsTheColour();

private:
    void advance(double seconds);

    double m_now = 0;
    std::unique_ptr<TForm1> m_form;
};

void TestAccessibility::initTestCase()
{
    // The shell installs the interfaces at start-up; these tests make the window without it.
    installAccessibleInterfaces();
    setAccessibleEventSink(CollectEvent);
}

void TestAccessibility::init()
{
    m_now = 0;
    TAnimationClock::instance()->setTimeSource([this] { return m_now; });
    m_form.reset(loadForm<TForm1>());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    Events().clear();
}

void TestAccessibility::cleanup()
{
    m_form.reset();
    Events().clear();
}

void TestAccessibility::advance(double seconds)
{
    for (double done = 0; done < seconds; done += 1.0 / 32) {
        m_now += 1.0 / 32;
        TAnimationClock::instance()->tick();
    }
}

// Every object a reader can reach from the window: a valid interface that knows its parent and
// its own index, so that walking down and back up the tree agree; every control that takes
// input has a name.
void TestAccessibility::treeIsConsistent()
{
    int visited = 0;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        ++visited;
        QVERIFY(node->isValid());
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            QVERIFY2(child, qPrintable(node->object()->objectName()));
            QCOMPARE(child->parent(), node);
            QCOMPARE(node->indexOfChild(child), i);
            const QAccessible::Role role = child->role();
            if (role == QAccessible::EditableText || role == QAccessible::Button)
                QVERIFY2(!child->text(QAccessible::Name).isEmpty(),
                         qPrintable(child->object()->objectName()));
            walk(child);
            if (QTest::currentTestFailed())
                return;
        }
    };
    walk(Accessible(m_form.get()));
    // The window; its 17 labels, 4 entry boxes, 3 buttons and 2 viewports; the two spheres.
    QCOMPARE(visited, 1 + 26 + 2);
}

void TestAccessibility::window()
{
    QAccessibleInterface *window = Accessible(m_form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name),
             QStringLiteral("ＴＩＮＴＡＬＯ　Ｖｅｒ1.00　2012.10.13"));
    QCOMPARE(window->parent()->object(), qApp);
}

void TestAccessibility::entryBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("Edit1") << "Edit1"
                           << "Label1"
                           << "B";
    QTest::newRow("Edit2") << "Edit2"
                           << "Label2"
                           << "G";
    QTest::newRow("Edit3") << "Edit3"
                           << "Label3"
                           << "R";
    // No caption of its own: the hint beside it says what goes in.
    QTest::newRow("Edit4") << "Edit4"
                           << "Label17"
                           << "１６進入力は　0ｘ　をつける";
}

void TestAccessibility::entryBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QObject *edit = m_form->findChild<QObject *>(box);
    QObject *label = m_form->findChild<QObject *>(caption);
    QCOMPARE(Accessible(edit)->role(), QAccessible::EditableText);
    QCOMPARE(Name(edit), name);
    QCOMPARE(Related(edit, QAccessible::Label), QList<QObject *>{label});
    QCOMPARE(Related(label, QAccessible::Labelled), QList<QObject *>{edit});
    // The box's value is what is typed in it.
    QCOMPARE(Accessible(edit)->text(QAccessible::Value), QString(box == "Edit4" ? "" : "0"));
}

void TestAccessibility::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("Button1") << "Button1"
                             << "ＲＧＢ→数値";
    QTest::newRow("Button2") << "Button2"
                             << "数値→ＲＧＢ";
    QTest::newRow("CornerButton1") << "CornerButton1"
                                   << "終了";
}

void TestAccessibility::buttons()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QAccessibleInterface *iface = Accessible(m_form->findChild<QObject *>(button));
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QVERIFY(iface->actionInterface());
    QVERIFY(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

// A result is named with its caption, so that it says what it is when heard on its own; the
// window shows the bare value as before.
void TestAccessibility::resultLabels()
{
    TForm1 &f = *m_form;
    QCOMPARE(Accessible(f.Label4)->role(), QAccessible::StaticText);
    QCOMPARE(Name(f.Label4), "１６進");
    QCOMPARE(Related(f.Label4, QAccessible::Label), QList<QObject *>{f.Label6});
    QCOMPARE(Name(f.Label6), "１６進");
    QCOMPARE(Name(f.Label7), f.Label7->text());

    f.Edit1->setText("255");
    f.Button1->click();
    f.Edit4->setText("0xFF");
    f.Button2->click();
    QCOMPARE(f.Label4->text(), "FF0000FF");
    QCOMPARE(Name(f.Label4), "１６進 FF0000FF");
    QCOMPARE(Name(f.Label5), "10進 4278190335");
    QCOMPARE(Name(f.Label13), "B 255");
    QCOMPARE(Name(f.Label14), "G 0");
    QCOMPARE(Name(f.Label15), "R 0");
    // No caption in the window: the value alone, described by the form it is in.
    QCOMPARE(Name(f.Label12), "000000FF");
    QCOMPARE(Description(f.Label12), "１６進");
    QCOMPARE(Name(f.Label16), "255");
    QCOMPARE(Description(f.Label16), "10進");

    // A failed conversion changes no name.
    f.Edit4->setText("0ｘFF");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unhandled error"));
    f.Button2->click();
    QCOMPARE(Name(f.Label12), "000000FF");
}

void TestAccessibility::preview()
{
    TForm1 &f = *m_form;
    QAccessibleInterface *preview = Accessible(f.Viewport3D1);
    QCOMPARE(preview->role(), QAccessible::Canvas);
    QCOMPARE(preview->text(QAccessible::Name), "色のプレビュー");
    QCOMPARE(preview->childCount(), 2);
    QCOMPARE(preview->child(0), Accessible(f.Sphere1));
    QCOMPARE(preview->child(1), Accessible(f.Sphere2));

    QAccessibleInterface *sphere1 = Accessible(f.Sphere1);
    QAccessibleInterface *sphere2 = Accessible(f.Sphere2);
    QCOMPARE(sphere1->role(), QAccessible::Graphic);
    QCOMPARE(sphere1->text(QAccessible::Name), "ＲＧＢ→数値の色");
    QCOMPARE(sphere1->text(QAccessible::Description), "FFFFFF00");
    QCOMPARE(sphere2->text(QAccessible::Name), "数値→ＲＧＢの色");
    QCOMPARE(sphere2->text(QAccessible::Description), "FFBC8F8F");
    QCOMPARE(sphere1->window(), m_form->windowHandle());
    QVERIFY(!sphere1->state().invisible);

    // The divider line holds nothing to name: a separator with no children.
    QAccessibleInterface *divider = Accessible(f.Viewport3D2);
    QCOMPARE(divider->role(), QAccessible::Separator);
    QCOMPARE(divider->childCount(), 0);
}

// The extent is where the shape is drawn: inside the preview, around the sphere's centre, and
// following its animated size.
void TestAccessibility::sphereExtentFollowsItsShape()
{
    TForm1 &f = *m_form;
    QAccessibleInterface *preview = Accessible(f.Viewport3D1);
    QAccessibleInterface *sphere1 = Accessible(f.Sphere1);
    const QRect area = preview->rect();
    QCOMPARE(area, QRect(f.Viewport3D1->mapToGlobal(QPoint(0, 0)), QSize(545, 145)));

    // At width 0 a disc of diameter 10 seen at an angle: about 88 pixels high, round
    // (154.9, 67.1) in the preview, the point where the scene draws the sphere's position.
    const QRect flat = sphere1->rect();
    const QPoint centre = f.Viewport3D1->mapToGlobal(QPoint(155, 67));
    QVERIFY(flat.contains(centre));
    QVERIFY(qAbs(flat.height() - 88) <= 6);
    QVERIFY(area.contains(flat));

    // At width 100 it reaches past the right edge: kept within the preview.
    f.Sphere1->setWidth(100);
    const QRect stretched = sphere1->rect();
    QVERIFY(stretched.width() > flat.width() * 3);
    QVERIFY(area.contains(stretched));

    // Sphere2 at x-scale 0 has no width at all.
    f.Sphere2->Scale()->setX(0);
    QVERIFY(Accessible(f.Sphere2)->rect().width() <= 1);
}

// A reader learns of a new colour through DescriptionChanged, once per change; the animations,
// which change the sphere many times a second, tell it nothing.
void TestAccessibility::sphereDescriptionFollowsTheColour()
{
    TForm1 &f = *m_form;
    // A reader has read both spheres before it can care for news of them (interfaces are made
    // when first asked for).
    QCOMPARE(Description(f.Sphere1), "FFFFFF00");
    QCOMPARE(Description(f.Sphere2), "FFBC8F8F");
    advance(3);
    QCOMPARE(EventCount(f.Sphere1, QAccessible::DescriptionChanged), 0);

    f.Edit1->setText("255");
    f.Button1->click();
    QCOMPARE(Description(f.Sphere1), "FF0000FF");
    QCOMPARE(EventCount(f.Sphere1, QAccessible::DescriptionChanged), 1);
    QCOMPARE(EventCount(f.Sphere2, QAccessible::DescriptionChanged), 0);

    // The same colour again, and a failed conversion: no news.
    f.Button1->click();
    f.Edit3->setText("x");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unhandled error"));
    f.Button1->click();
    QCOMPARE(EventCount(f.Sphere1, QAccessible::DescriptionChanged), 1);
    QCOMPARE(Description(f.Sphere1), "FF0000FF");

    // The alpha as typed, zeros kept.
    f.Edit4->setText("0xFF");
    f.Button2->click();
    QCOMPARE(Description(f.Sphere2), "000000FF");
    QCOMPARE(EventCount(f.Sphere2, QAccessible::DescriptionChanged), 1);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
