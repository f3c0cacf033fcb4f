/*
 * Resolves dotted property paths by walking object-valued properties from a root object. It also
 * applies the form's dotted dynamic properties to the sub-object they name.
 */
#include "propertypath.h"

#include <QEvent>
#include <QMetaObject>

PropertyTarget resolvePropertyPath(QObject *root, QStringView path)
{
    QObject *current = root;
    const QList<QStringView> names = path.split(u'.');
    // For "Scale.X", the loop reads Scale from the root, then finds X on the object that property
    // holds.
    for (qsizetype i = 0; current && i < names.size(); ++i) {
        const QMetaObject *meta = current->metaObject();
        const int index = meta->indexOfProperty(names[i].toUtf8().constData());
        if (index < 0)
            return {};
        const QMetaProperty property = meta->property(index);
        if (i == names.size() - 1)
            return {current, property};
        // A value that is no object, or a null object, sets current to null; the loop then ends
        // and the result is an invalid target.
        current = property.read(current).value<QObject *>();
    }
    return {};
}

bool applyStoredPropertyPath(QObject *object, QEvent *event)
{
    if (event->type() != QEvent::DynamicPropertyChange)
        return false;
    const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
    if (!name.contains('.'))
        return false;
    const QVariant value = object->property(name.constData());
    if (!value.isValid()) // the dynamic property was removed, not set
        return false;
    const PropertyTarget target = resolvePropertyPath(object, QString::fromUtf8(name));
    // When the write fails, the dynamic property is kept and the event is reported as not handled.
    if (!target.write(value))
        return false;
    // Once applied, the sub-object holds the value; a stale copy would only mislead a reader.
    object->setProperty(name.constData(), QVariant());
    return true;
}
