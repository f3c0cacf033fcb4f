#pragma once

#include <QMetaProperty>
#include <QPointer>
#include <QStringView>
#include <QVariant>

class QEvent;

// Property paths such as "Width", "Scale.X" or "Position.Y": each name before the last names a
// property of the current object that holds an object, which becomes the current object; the
// last name is a property of that object. Animations find their target this way, and the form
// definition stores sub-object values under the same dotted names.
struct PropertyTarget
{
    QPointer<QObject> object;
    QMetaProperty property;

    bool isValid() const { return object && property.isValid(); }
    bool write(const QVariant &value) const { return isValid() && property.write(object, value); }
    QVariant read() const { return isValid() ? property.read(object) : QVariant(); }
};

// An invalid target when a name is unknown or a middle name does not hold an object.
PropertyTarget resolvePropertyPath(QObject *root, QStringView path);

// The form definition stores a dotted value ("Scale.X") as a dynamic property, since a Qt
// property name cannot hold a dot. A loading form calls this for every event (see TForm), so
// that the value is applied to the sub-object at once, in the definition's order. Returns true
// when the event was such a stored path and has been applied.
bool applyStoredPropertyPath(QObject *object, QEvent *event);
