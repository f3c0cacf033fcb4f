#include "accessibleinterfaces.h"

#include "colorvalue.h"
#include "designcamera.h"
#include "tform.h"
#include "tlabel.h"
#include "tshape3d.h"
#include "tviewport3d.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QVector4D>
#include <QWindow>

#include <limits>
#include <utility>

namespace {

AccessibleEventSink &eventSink()
{
    static AccessibleEventSink sink = &QAccessible::updateAccessibility;
    return sink;
}

// The dynamic property that names a shape, as QWidget's property of that name does a widget.
constexpr char ShapeNameProperty[] = "accessibleName";

// The label among `label`'s siblings whose buddy `label` is, as Qt finds an entry box's caption.
QLabel *captionOf(const QLabel *label)
{
    const QWidget *parent = label->parentWidget();
    if (!parent)
        return nullptr;
    for (QObject *sibling : parent->children()) {
        auto *caption = qobject_cast<QLabel *>(sibling);
        if (caption && caption != label && caption->buddy() == label)
            return caption;
    }
    return nullptr;
}

QString shapeName(const QObject *shape)
{
    return shape->property(ShapeNameProperty).toString();
}

// As the window writes a colour number.
QString hexText(quint32 color)
{
    return QString::fromStdU16String(tintalo::ColorToHexText(color));
}

class LabelAccessible : public QAccessibleWidget
{
public:
    explicit LabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        // Labels show plain text only, so the text is the name as it stands.
        const QString value = label()->text();
        const QLabel *caption = captionOf(label());
        if (!caption || caption->text().isEmpty())
            return value;
        return value.isEmpty() ? caption->text() : caption->text() + u' ' + value;
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled)
            if (QAccessibleInterface *buddy =
                    QAccessible::queryAccessibleInterface(label()->buddy()))
                related.append({buddy, QAccessible::Labelled});
        return related;
    }

private:
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
};

class ViewportAccessible : public QAccessibleWidget
{
public:
    explicit ViewportAccessible(TViewport3D *viewport)
        : QAccessibleWidget(viewport, QAccessible::Canvas)
    {}

    QAccessible::Role role() const override
    {
        return namedShapes().isEmpty() ? QAccessible::Separator : QAccessible::Canvas;
    }
    int childCount() const override { return int(namedShapes().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<TShape3D *> shapes = namedShapes();
        if (index < 0 || index >= shapes.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shapes[index]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(namedShapes().indexOf(qobject_cast<TShape3D *>(child->object())));
    }

private:
    QList<TShape3D *> namedShapes() const
    {
        QList<TShape3D *> shapes = static_cast<TViewport3D *>(widget())->shapes();
        shapes.removeIf([](const TShape3D *shape) { return shapeName(shape).isEmpty(); });
        return shapes;
    }
};

class ShapeAccessible : public QAccessibleObject
{
public:
    explicit ShapeAccessible(TShape3D *shape)
        : QAccessibleObject(shape), m_color(shape->materialColor())
    {
        // Changed comes with every animation frame as well; only a new colour is news.
        m_watch =
            QObject::connect(shape, &TShape3D::Changed, shape, [this] { colorMayHaveChanged(); });
    }
    ~ShapeAccessible() override { QObject::disconnect(m_watch); }

    QWindow *window() const override
    {
        const QWidget *viewport = this->viewport();
        return viewport ? viewport->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(shape()->parent());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return shapeName(shape());
        case QAccessible::Description:
            return hexText(shape()->materialColor());
        default:
            return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QWidget *viewport = this->viewport();
        state.invisible = !shape()->Visible() || !viewport || !viewport->isVisible();
        return state;
    }
    QRect rect() const override;

private:
    TShape3D *shape() const { return static_cast<TShape3D *>(object()); }
    QWidget *viewport() const { return qobject_cast<TViewport3D *>(shape()->parent()); }

    void colorMayHaveChanged()
    {
        const quint32 color = shape()->materialColor();
        if (color == m_color)
            return;
        m_color = color;
        QAccessibleEvent event(shape(), QAccessible::DescriptionChanged);
        eventSink()(&event);
    }

    quint32 m_color;
    QMetaObject::Connection m_watch;
};

// The bounding box of the mesh as the camera projects it, within the viewport, in screen
// coordinates: what a magnifier follows or a pointer query hits.
QRect ShapeAccessible::rect() const
{
    const QWidget *viewport = this->viewport();
    if (!viewport)
        return {};
    const QSizeF size(viewport->size());
    const QMatrix4x4 transform = DesignCamera::viewProjectionMatrix(size) * shape()->modelMatrix();
    qreal left = std::numeric_limits<qreal>::max(), top = left;
    qreal right = std::numeric_limits<qreal>::lowest(), bottom = right;
    bool behindEye = false;
    for (const QVector3D &vertex : shape()->mesh().vertices) {
        const QVector4D clip = transform * QVector4D(vertex, 1);
        if (clip.w() <= 1e-6f) {
            // A point level with or behind the eye projects to infinity: the shape reaches out
            // of the view on some side, so the whole viewport is its best bound.
            behindEye = true;
            break;
        }
        const QPointF point = DesignCamera::clipToPixel(clip, size);
        left = qMin(left, point.x());
        right = qMax(right, point.x());
        top = qMin(top, point.y());
        bottom = qMax(bottom, point.y());
    }
    QRectF bounds(QPointF(0, 0), size);
    if (!behindEye && left <= right)
        bounds = QRectF(QPointF(left, top), QPointF(right, bottom)) & bounds;
    const QRect pixels = bounds.toAlignedRect();
    return {viewport->mapToGlobal(pixels.topLeft()), pixels.size()};
}

QAccessibleInterface *formAccessible(TForm *form)
{
    // Qt reads a plain QWidget as a client area ("filler"), even when it is the window; a screen
    // reader announces a window it is told is one (a "frame") by its title when it activates.
    return form->isWindow() ? new QAccessibleWidget(form, QAccessible::Window) : nullptr;
}

template <typename Class, auto Make> QAccessibleInterface *makeFor(QObject *object)
{
    auto *typed = qobject_cast<Class *>(object);
    return typed ? Make(typed) : nullptr;
}

template <typename Class, typename Interface> QAccessibleInterface *makeNew(Class *object)
{
    return new Interface(object);
}

// Which interface each class gets, keyed by the class itself: renaming a class renames its key.
struct FactoryEntry
{
    const QMetaObject *metaObject;
    QAccessibleInterface *(*make)(QObject *object);
};
const FactoryEntry factoryEntries[] = {
    {&TForm::staticMetaObject, makeFor<TForm, formAccessible>},
    {&TLabel::staticMetaObject, makeFor<TLabel, makeNew<QLabel, LabelAccessible>>},
    {&TViewport3D::staticMetaObject,
     makeFor<TViewport3D, makeNew<TViewport3D, ViewportAccessible>>},
    {&TShape3D::staticMetaObject, makeFor<TShape3D, makeNew<TShape3D, ShapeAccessible>>},
};

// Qt asks a factory once for each class of an object's meta-object chain, the most derived
// first, until one answers: TForm1 gets the interface of TForm.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    for (const FactoryEntry &entry : factoryEntries)
        if (className == QLatin1String(entry.metaObject->className()))
            return entry.make(object);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    QAccessible::installFactory(factory);
}

AccessibleEventSink setAccessibleEventSink(AccessibleEventSink sink)
{
    return std::exchange(eventSink(), sink ? sink : &QAccessible::updateAccessibility);
}
