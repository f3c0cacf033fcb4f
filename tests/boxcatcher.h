#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// Watches for modal message boxes while the code under test runs its nested loop, records what
// each one shows, and dismisses it with its OK button, as a user would.
struct ShownBox
{
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat textFormat = Qt::AutoText;
    QStringList buttons;
    bool buttonHasIcon = false;
    QWidget *owner = nullptr;
    QSize size;
};

class BoxCatcher : public QObject
{
public:
    BoxCatcher()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    QList<ShownBox> boxes;

private:
    void Poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_lastBox || !box->isVisible())
            return;
        m_lastBox = box;
        ShownBox shown;
        shown.text = box->text();
        shown.title = box->windowTitle();
        shown.icon = box->icon();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            shown.textFormat = label->textFormat();
        for (QAbstractButton *button : box->buttons()) {
            shown.buttons << button->text();
            shown.buttonHasIcon |= !button->icon().isNull();
        }
        shown.owner = box->parentWidget();
        shown.size = box->size();
        boxes << shown;
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QTimer m_timer;
    QPointer<QMessageBox> m_lastBox; // a QPointer: the next box may reuse the address
};
