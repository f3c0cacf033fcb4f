/*
 * Checks that installing Qt's own translations for a locale changes the texts of a line edit's
 * standard context menu, and that the install reports whether a catalogue was loaded. Each row
 * installs for its locale and then reads the menu's texts. Cleanup removes and deletes every
 * translator that is a child of the application, so each row starts untranslated.
 */
#include "qttranslations.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTranslator>

#include <memory>

class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void contextMenu_data();
    void contextMenu();
};

void TestQtTranslations::cleanup()
{
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Skips separators and keeps only the text before a tab, so shortcut text stays out of the
// comparison.
static QStringList ContextMenuTexts()
{
    QLineEdit edit;
    // The caller owns the returned menu, so the unique_ptr deletes it.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    return texts;
}

void TestQtTranslations::contextMenu_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("texts");

    const QStringList english{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << true
                           << QStringList{"元に戻す(&U)", "やり直す(&R)", "切り取り(&T)",
                                          "コピー(&C)",   "貼り付け(&P)", "削除",
                                          "すべてを選択"};
    // Qt's English texts are built in (its English catalogue is empty); a locale without a
    // catalogue keeps them too.
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << false << english;
    QTest::newRow("C") << QLocale::c() << false << english;
}

void TestQtTranslations::contextMenu()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, installed);
    QFETCH(QStringList, texts);

    // Installing must come first, because the menu's texts are translated when it is built.
    QCOMPARE(installQtTranslations(*qApp, locale), installed);
    QCOMPARE(ContextMenuTexts(), texts);
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
