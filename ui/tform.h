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
// Closing the form (the exit button's Close(), the title bar's close box, Alt+F4) emits Closed(),
// which the application shell takes as the request to end when this is its main form.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);

    // Calls Loaded() on the components and binds the named events; called by LoadForm.
    void FinishLoading();

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};

template <typename T> T *LoadForm()
{
    auto form = std::make_unique<T>();
    form->setupUi(form.get());
    form->FinishLoading();
    return form.release();
}
