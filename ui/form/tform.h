#pragma once

// The form room: making a window from its form definition.
//
// A form definition (form1.ui) names component classes, their stored values and the handlers of
// their events; uic turns it into code that creates the components. This room runs that code as
// the toolkit's loader does: TForm holds the loading state, applies stored values written as
// property paths ("Scale.X", propertypath.h), tells each component when the whole definition has
// been read (FormComponent) and binds the named events to the form's handlers, which run inside
// the error boundary of handlerguard.h. It uses Qt and the core's exception type and no other
// room; every other room may use it.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QWindow;

// A component whose work depends on several stored values together, or on other components of
// the form (a shape's material), and so waits until the whole definition has been read.
class FormComponent
{
public:
    virtual void Loaded() = 0;

protected:
    ~FormComponent() = default;
};

// A window made from a form definition.
//
// loadForm<T> creates the form, whose constructor names its event handlers (setHandlers); uic's
// setupUi creates every component in definition order with its stored values; then each
// FormComponent gets Loaded(), in creation order, and each event the definition names (a dynamic
// property such as OnClick = "Button1Click") is bound to the form's handler of that name. An
// event naming no handler makes the definition unreadable: loadForm throws tintalo::Exception
// and nothing of the form is left. While setupUi runs the form is loading: a text control takes
// its font once, at Loaded(), and a dotted stored value ("Font.Size") is applied to its
// sub-object at once, in the definition's order (propertypath.h).
//
// Closing the form (Close(), the title bar, Alt+F4) emits closed(), on which the shell ends when
// it is the main form. Once shown, the form is seen while Qt reports its window shown, not
// minimised and exposed, and setCovered has not said otherwise; seenChanged comes before anything
// is painted for an expose that makes it seen. A form never shown counts as seen, so that one
// made without a window (a test) behaves as before.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    // Called by loadForm around setupUi. finishLoading ends the loading state, calls Loaded() on
    // the components and binds the named events.
    void beginLoading();
    void finishLoading();

    bool isLoading() const { return m_loading; }
    bool isSeen() const { return m_seen; }
    // Told by platform code that can see it (Qt cannot): the window is wholly covered by others.
    // Safe to call from a native event filter: uncovering takes effect at the next expose event
    // or when control returns to the event loop, whichever is first, before anything is painted.
    void setCovered(bool covered);
    // Whether `component` belongs to a form that is loading (a widget through its parents).
    static bool isLoading(const QObject *component);

signals:
    void closed();
    void seenChanged(bool seen);

protected:
    // The handlers that the definition's events may name, each a method of the derived form
    // that takes the component that sent the event. Set in the derived form's constructor.
    template <typename Form>
    void
    setHandlers(std::initializer_list<std::pair<const char *, void (Form::*)(QObject *)>> table)
    {
        m_handlers.clear();
        for (const auto &[name, method] : table)
            m_handlers.emplace_back(QString::fromLatin1(name),
                                    [form = static_cast<Form *>(this), method](QObject *sender) {
                                        (form->*method)(sender);
                                    });
    }

    // Called by finishLoading once every component exists with its stored values, before the
    // events are bound: where a form connects components of different rooms to one another.
    virtual void connectComponents() {}

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateSeen();

    using Handler = std::function<void(QObject *sender)>;

    void bindEvent(QObject *component, const char *event, const QString &handlerName);

    std::vector<std::pair<QString, Handler>> m_handlers;
    bool m_loading = false;
    bool m_seen = true;
    bool m_covered = false;
    QPointer<QWindow> m_watchedWindow;
};

template <typename T> T *loadForm()
{
    auto form = std::make_unique<T>();
    form->beginLoading();
    form->setupUi(form.get());
    form->finishLoading();
    return form.release();
}
