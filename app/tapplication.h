#pragma once

// The application shell: the one TApplication object (the global Application) that makes the
// windows, runs the message loop and shows the errors that escape event handlers.
//
// The entry point asks it, inside execute's catch of everything, to Initialize, to CreateForm
// the main window and to Run. Run makes the requested windows from their form definitions,
// shows the first (the main form) and runs Qt's loop until Terminate; closing the main form
// calls Terminate. While the loop runs, every handler is run inside runHandler (ui/), which
// hands what it throws to HandleException here: the message is shown in a modal box and the
// loop goes on.

#include "exception.h"
#include "tform.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

class TApplication : public QObject
{
    Q_OBJECT

public:
    // Needs the QApplication to exist already. Reads the user's decimal separator once (the
    // conversions use it for the life of the process), becomes the global Application and
    // installs HandleException as the boundary for handler errors and the window's accessible
    // interfaces.
    TApplication();
    ~TApplication() override;

    // The entry point's start-up sequence, run inside one catch of everything: an error that
    // leaves it is shown by HandleException. Returns the exit status: 0, or 1 when start-up
    // failed, so that a window that never opened is not reported as a success.
    int execute(const std::function<void()> &startup) noexcept;

    // Version, the look's font family and Qt's own translations; nothing shown. The window icon
    // follows once the main form's first frame is on the screen (Run).
    void Initialize();

    // Records the request; Run creates the window and then fills in `reference`, which is
    // cleared again when the window is destroyed.
    template <typename T> void CreateForm(T *&reference)
    {
        m_requests.push_back([&reference] {
            T *form = loadForm<T>();
            reference = form;
            QObject::connect(form, &QObject::destroyed, [&reference] { reference = nullptr; });
            return std::unique_ptr<QWidget>(form);
        });
    }

    // Creates the requested windows in order, shows the first as the main form, sets the window
    // icon once its first frame is painted and runs the message loop until Terminate. Rethrows
    // an error of the windows' creation.
    void Run();

    // Ends the message loop once the current event has been handled.
    void Terminate();

    // Shows `error` through ShowException: a tintalo::Exception with its Message, anything
    // else with the empty message. Never throws.
    void HandleException(std::exception_ptr error) noexcept;

    // A modal box owned by the main form (by nothing before there is one): empty title, no
    // icon, one OK button, the message as plain text with a full stop appended when its last
    // code unit is above '.'. Returns when the user dismisses it.
    void ShowException(const tintalo::Exception &error);

    // The text that ShowException shows for `message`.
    static QString exceptionText(const std::u16string &message);

    QWidget *mainForm() const { return m_mainForm; }

private:
    static void setWindowIcon();

    std::vector<std::function<std::unique_ptr<QWidget>()>> m_requests;
    std::vector<std::unique_ptr<QWidget>> m_forms; // destroyed before the QApplication
    QPointer<QWidget> m_mainForm;
};

extern TApplication *Application;
