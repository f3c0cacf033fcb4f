#pragma once

// The main window as the program shows it, for the tests that drive it: the shell's TApplication
// with its font, icon and translations, and a fresh window for each test function.

#include "tanimationclock.h"
#include "tapplication.h"
#include "tform1.h"

#include <QApplication>
#include <QTest>

#include <memory>

inline constexpr quint32 Black = 0xFF000000, Blue = 0xFF0000FF, DarkGreen = 0xFF006400,
                         Crimson = 0xFFDC143C;

// Records which widget receives each mouse press, after Qt's routing has chosen it.
class PressRecorder : public QObject
{
public:
    PressRecorder() { qApp->installEventFilter(this); }
    ~PressRecorder() override { qApp->removeEventFilter(this); }
    QList<QWidget *> receivers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            if (auto *widget = qobject_cast<QWidget *>(watched))
                receivers << widget;
        return false;
    }
};
class Form1Window
{
public:
    // From initTestCase.
    void start()
    {
        m_application = std::make_unique<TApplication>();
        m_application->Initialize();
        // These tests check the window as it is loaded; a tick of the real clock while a window is
        // shown would move the button's opacity off its start value, depending on the machine's
        // speed.
        TAnimationClock::instance()->setTimeSource([] { return 0.0; });
    }

    // From init and cleanup.
    void open()
    {
        form.reset(loadForm<TForm1>());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void close() { form.reset(); }

    QWidget *control(const char *name) { return form->findChild<QWidget *>(name); }
    void clickThroughWindow(QPoint point)
    {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, point);
    }

    std::unique_ptr<TForm1> form;

private:
    std::unique_ptr<TApplication> m_application;
};
