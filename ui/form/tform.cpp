#include "tform.h"

#include "accessibleinterfaces.h"
#include "exception.h"
#include "handlerguard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMetaMethod>

namespace {
// Calls a method of `object` found through its meta-object, passing `sender` when the method
// takes one. It goes through the object's own moc-generated qt_metacall and not through
// QMetaMethod::invoke, so an exception that the method throws passes through our own code only
// and never unwinds through Qt's.
void CallOwnMethod(QObject *object, const QMetaMethod &method, QObject *sender)
{
    void *arguments[] = {nullptr, &sender};
    object->qt_metacall(QMetaObject::InvokeMetaMethod, method.methodIndex(), arguments);
}

void BindEvent(TForm *form, QObject *component, const char *event, const QString &handlerName)
{
    const QMetaObject *meta = form->metaObject();
    const int index = meta->indexOfMethod(
        QMetaObject::normalizedSignature((handlerName.toUtf8() + "(QObject*)").constData())
            .constData());
    auto *button = qobject_cast<QAbstractButton *>(component);
    if (index < 0 || !button) {
        throw tintalo::Exception(
            QStringLiteral("Error reading %1.%2: the form has no "
                           "handler '%3' for it")
                .arg(component->objectName(), QLatin1String(event), handlerName)
                .toStdU16String());
    }
    const QMetaMethod handler = meta->method(index);
    QObject::connect(button, &QAbstractButton::clicked, form, [form, handler, button] {
        RunHandler([&] { CallOwnMethod(form, handler, button); });
    });
}
} // namespace

TForm::TForm(QWidget *parent) : QWidget(parent)
{
    // Qt caches an object's accessible interface the first time anything asks for it, which a
    // label's setText in the definition's code already does while a reader is running: ours
    // must be in place before the first component exists.
    InstallAccessibleInterfaces();
}

bool TForm::IsLoading(const QObject *component)
{
    for (const QObject *object = component; object; object = object->parent())
        if (auto *form = qobject_cast<const TForm *>(object))
            return form->IsLoading();
    return false;
}

void TForm::FinishLoading()
{
    m_loading = false;
    // findChildren lists the tree depth first, each parent before its children: creation order.
    const QList<QObject *> components = findChildren<QObject *>();
    for (QObject *component : components) {
        const QMetaObject *meta = component->metaObject();
        const int loaded = meta->indexOfMethod("Loaded()");
        if (loaded >= 0)
            CallOwnMethod(component, meta->method(loaded), nullptr);
    }
    for (QObject *component : components) {
        const QVariant onClick = component->property("OnClick");
        if (onClick.isValid())
            BindEvent(this, component, "OnClick", onClick.toString());
    }
}

void TForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}
