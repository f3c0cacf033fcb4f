#pragma once

#include <QWidget>

#include <memory>

// A window made from a form definition.
//
// How a form is made (LoadForm<T>): the form object is created; uic's setupUi, generated from
// the definition, creates every component in definition order, names it (which fills the member
// of that name) and gives it its stored values in stored order; then each component that has a
// Loaded() method gets it called, in creation order, so that it can look up names among the
// form's objects (a shape its material) or start itself (an animation); last, each event that the
// definition names, as a dynamic property such as OnClick = "Button1Click", is bound to the
// form's handler of that name. An event naming no handler of the form makes the definition
// unreadable: LoadForm throws tintalo::Exception and nothing of the form is left.
//
// While setupUi runs the form is loading (IsLoading). A component whose work depends on several
// stored values together waits for its Loaded() instead of redoing that work after each one: a
// text control gets its font once, from its final size, style and StyledSettings, rather than
// once per setter with fonts that are never shown, each of which would have to be looked up and
// measured.
//
// Closing the form (the exit button's Close(), the title bar's close box, Alt+F4) emits Closed(),
// which the application shell takes as the request to end when this is its main form.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);

    // Called by LoadForm around setupUi. FinishLoading ends the loading state, calls Loaded() on
    // the components and binds the named events.
    void BeginLoading() { m_loading = true; }
    void FinishLoading();

    bool IsLoading() const { return m_loading; }
    // Whether `component` belongs to a form that is loading (a widget through its parents).
    static bool IsLoading(const QObject *component);

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_loading = false;
};

template <typename T> T *LoadForm()
{
    auto form = std::make_unique<T>();
    form->BeginLoading();
    form->setupUi(form.get());
    form->FinishLoading();
    return form.release();
}
