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
    QCOMPARE(Items(menu), (QStringList{"１６進をコピー", "10進をコピー", "--", "Bをコピー",
                                       "Gをコピー", "Rをコピー", "１６進をコピー", "10進をコピー"}));
    QCOMPARE(Items(menu, true), QStringList{"--"});
    menu->close();

    Convert(QStringLiteral("65280")); // the decimal path leaves Label16 empty
    menu = RightClickAt(background);
    QCOMPARE(Items(menu), (QStringList{"１６進「FF0000FF」をコピー", "10進「4278190335」をコピー",
                                       "--", "B「0」をコピー", "G「255」をコピー", "R「0」をコピー",
                                       "１６進「0000FF00」をコピー", "10進をコピー"}));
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

QTEST_MAIN(TestCopyMenu)
#include "tst_copymenu.moc"
