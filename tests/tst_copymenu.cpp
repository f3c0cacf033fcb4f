// Copying the results: the window's own context menu, reached by a right-click that passes
// through a result label (the labels take no mouse input) and by the menu key or Shift+F10,
// puts exactly a label's text on the clipboard. The entry boxes keep their standard menus.

#include "tapplication.h"
#include "tform1.h"

#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <memory>

class TestCopyMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rightClickOverResult_data();
    void rightClickOverResult();
    void menuNamesEachResult();
    void keyboardOpensMenu_data();
    void keyboardOpensMenu();
    void entryBoxesKeepTheirMenus_data();
    void entryBoxesKeepTheirMenus();
    void codeReadyCopies_data();
    void codeReadyCopies();
    void colorFromClipboard_data();
    void colorFromClipboard();

private:
    void Convert(const QString &number)
    {
        m_form->Edit1->setText(QStringLiteral("255"));
        m_form->Button1->click();
        m_form->Edit4->setText(number);
        m_form->Button2->click();
    }
    QPoint CentreOf(const char *name) const
    {
        auto *widget = m_form->findChild<QWidget *>(name);
        return widget->mapTo(m_form.get(), widget->rect().center());
    }
    QMenu *RightClickAt(QPoint point)
    {
        QTest::mouseClick(m_form->windowHandle(), Qt::RightButton, {}, point);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
    static QStringList Items(const QMenu *menu, bool enabledOnly = false)
    {
        QStringList items;
        for (const QAction *action : menu->actions())
            if (!enabledOnly || action->isEnabled())
                items << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return items;
    }

    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
};

void TestCopyMenu::initTestCase()
{
    m_application = std::make_unique<TApplication>();
    m_application->Initialize();
}

void TestCopyMenu::init()
{
    m_form.reset(loadForm<TForm1>());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QApplication::clipboard()->setText(QStringLiteral("before"));
}

void TestCopyMenu::cleanup()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_form.reset();
}

void TestCopyMenu::rightClickOverResult_data()
{
    QTest::addColumn<QByteArray>("pointed");
    QTest::addColumn<QString>("copied");
    QTest::newRow("Label4") << QByteArray("Label4") << "FF0000FF";
    QTest::newRow("Label5") << QByteArray("Label5") << "4278190335";
    QTest::newRow("Label13") << QByteArray("Label13") << "48";
    QTest::newRow("Label14") << QByteArray("Label14") << "32";
    QTest::newRow("Label15") << QByteArray("Label15") << "16";
    QTest::newRow("Label12") << QByteArray("Label12") << "FF102030";
    QTest::newRow("Label16") << QByteArray("Label16") << "4279246896";
    // A caption stands for the result beside it.
    QTest::newRow("Label6, caption of Label4") << QByteArray("Label6") << "FF0000FF";
    QTest::newRow("Label11, caption of Label15") << QByteArray("Label11") << "16";
}

// The right-click goes to the window at the label's place; a second click on the same spot
// copies that label, as does Enter.
void TestCopyMenu::rightClickOverResult()
{
    QFETCH(QByteArray, pointed);
    QFETCH(QString, copied);
    Convert(QStringLiteral("0xFF102030"));
    const QPoint point = CentreOf(pointed);
    QMenu *menu = RightClickAt(point);
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("ResultCopyMenu"));
    QVERIFY(menu->activeAction());
    QVERIFY2(menu->activeAction()->text().contains(u'「' + copied + u'」'),
             qPrintable(menu->activeAction()->text()));
    const QPoint onMenu = menu->mapFromGlobal(m_form->mapToGlobal(point));
    QCOMPARE(menu->actionAt(onMenu), menu->activeAction());
    QTest::mouseClick(menu, Qt::LeftButton, {}, onMenu);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    QVERIFY(!QApplication::activePopupWidget());

    QApplication::clipboard()->setText(QStringLiteral("before"));
    menu = RightClickAt(point);
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

// Every result by its caption and value, an empty one disabled; right-clicked where no result
// is, the menu highlights nothing.
void TestCopyMenu::menuNamesEachResult()
{
    const QPoint background(620, 70);
    QMenu *menu = RightClickAt(background);
    QVERIFY(menu);
    QCOMPARE(Items(menu), (QStringList{"１６進をコピー", "１６進をコード用にコピー", "10進をコピー",
                                       "--", "Bをコピー", "Gをコピー", "Rをコピー",
                                       "１６進をコピー", "１６進をコード用にコピー", "10進をコピー",
                                       "--", "画面から色を取得", "クリップボードの色を取得"}));
    // Nothing to copy yet; the offscreen platform has no screen to pick from, and the clipboard
    // holds no colour.
    QCOMPARE(Items(menu, true), (QStringList{"--", "--"}));
    menu->close();

    Convert(QStringLiteral("65280")); // the decimal path leaves Label16 empty
    menu = RightClickAt(background);
    QCOMPARE(
        Items(menu),
        (QStringList{"１６進「FF0000FF」をコピー", "１６進をコード用にコピー",
                     "10進「4278190335」をコピー", "--", "B「0」をコピー", "G「255」をコピー",
                     "R「0」をコピー", "１６進「0000FF00」をコピー", "１６進をコード用にコピー",
                     "10進をコピー", "--", "画面から色を取得", "クリップボードの色を取得"}));
    QVERIFY(!Items(menu, true).contains("10進をコピー"));
    QCOMPARE(menu->activeAction(), nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestCopyMenu::keyboardOpensMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

// With the focus on a button, as after pressing it, the key opens the menu with the first
// result highlighted; the arrow keys and Enter copy another.
void TestCopyMenu::keyboardOpensMenu()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Convert(QStringLiteral("0xFF102030"));
    m_form->Button1->setFocus();
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("ResultCopyMenu"));
    QCOMPARE(menu->activeAction(), menu->actions().first());
    // Past the code-ready forms of the first result.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("4278190335"));
}

void TestCopyMenu::entryBoxesKeepTheirMenus_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("right-click") << true;
    QTest::newRow("menu key") << false;
}

void TestCopyMenu::entryBoxesKeepTheirMenus()
{
    QFETCH(bool, byMouse);
    Convert(QStringLiteral("0xFF102030"));
    if (byMouse) {
        RightClickAt(CentreOf("Edit4"));
    } else {
        m_form->Edit4->setFocus();
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Menu);
    }
    QWidget *menu = QApplication::activePopupWidget();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("qt_edit_menu"));
}

void TestCopyMenu::codeReadyCopies_data()
{
    QTest::addColumn<QString>("number"); // typed into the lower box
    QTest::addColumn<int>("section");    // the first or the second hexadecimal result
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("copied");
    // The upper result comes from B 255.
    QTest::newRow("FF0000FF") << "0" << 0
                              << QStringList{"「0xFF0000FF」をコピー", "「$FF0000FF」をコピー",
                                             "CSS「#0000FF」をコピー（アルファ値なし）"}
                              << QStringList{"0xFF0000FF", "$FF0000FF", "#0000FF"};
    QTest::newRow("0x80102030") << "0x80102030" << 1
                                << QStringList{"「0x80102030」をコピー", "「$80102030」をコピー",
                                               "CSS「#102030」をコピー（アルファ値なし）"}
                                << QStringList{"0x80102030", "$80102030", "#102030"};
}

// Each item copies exactly the text between its brackets.
void TestCopyMenu::codeReadyCopies()
{
    QFETCH(QString, number);
    QFETCH(int, section);
    QFETCH(QStringList, items);
    QFETCH(QStringList, copied);
    Convert(number);
    QMenu *menu = RightClickAt(QPoint(620, 70));
    QVERIFY(menu);
    QList<QMenu *> forms;
    for (QAction *action : menu->actions())
        if (action->menu())
            forms << action->menu();
    QCOMPARE(forms.size(), 2);
    QMenu *chosen = forms[section];
    QVERIFY(chosen->isEnabled());
    QCOMPARE(Items(chosen), items);
    for (int i = 0; i < items.size(); ++i) {
        chosen->actions()[i]->trigger();
        QCOMPARE(QApplication::clipboard()->text(), copied[i]);
    }
}

void TestCopyMenu::colorFromClipboard_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("item"); // empty: the command is disabled
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("number");

    QTest::newRow("#1E90FF") << "#1E90FF"
                             << "クリップボードの色「#1E90FF」を取得"
                             << QStringList{"255", "144", "30"} << "FF1E90FF";
    QTest::newRow("#f80") << "#f80"
                          << "クリップボードの色「#FF8800」を取得" << QStringList{"0", "136", "255"}
                          << "FFFF8800";
    QTest::newRow("rgb(30, 144, 255)")
        << "rgb(30, 144, 255)"
        << "クリップボードの色「#1E90FF」を取得" << QStringList{"255", "144", "30"} << "FF1E90FF";
    QTest::newRow("rgb(1,2,3) and a line break") << "rgb(1,2,3)\n"
                                  << "クリップボードの色「#010203」を取得"
                                  << QStringList{"3", "2", "1"} << "FF010203";
    // None of the forms: the command stays disabled and its shortcut does nothing.
    QTest::newRow("1E90FF") << "1E90FF" << QString() << QStringList{"0", "0", "0"} << QString();
    QTest::newRow("rgb(300, 0, 0)")
        << "rgb(300, 0, 0)" << QString() << QStringList{"0", "0", "0"} << QString();
    QTest::newRow("<b>#1E90FF</b>")
        << "<b>#1E90FF</b>" << QString() << QStringList{"0", "0", "0"} << QString();
    QTest::newRow("empty") << "" << QString() << QStringList{"0", "0", "0"} << QString();
}

// The command fills B, G and R and runs the conversion as the button does; the menu item and
// the shortcut are the same command.
void TestCopyMenu::colorFromClipboard()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, item);
    QFETCH(QStringList, boxes);
    QFETCH(QString, number);
    QApplication::clipboard()->setText(clipboard);

    QMenu *menu = RightClickAt(QPoint(620, 70));
    QVERIFY(menu);
    QAction *command = menu->actions().constLast();
    QCOMPARE(command->isEnabled(), !item.isEmpty());
    if (!item.isEmpty()) {
        QCOMPARE(command->text(), item);
        command->trigger();
    }
    menu->close();
    QCOMPARE((QStringList{m_form->Edit1->text(), m_form->Edit2->text(), m_form->Edit3->text()}),
             boxes);
    QCOMPARE(m_form->Label4->text(), number);

    // The shortcut, from a fresh window.
    init();
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QApplication::clipboard()->setText(clipboard);
    m_form->Edit2->setFocus();
    QTest::keyClick(m_form->windowHandle(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE((QStringList{m_form->Edit1->text(), m_form->Edit2->text(), m_form->Edit3->text()}),
             boxes);
    QCOMPARE(m_form->Label4->text(), number);
}

QTEST_MAIN(TestCopyMenu)
#include "tst_copymenu.moc"
