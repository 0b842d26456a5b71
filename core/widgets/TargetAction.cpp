/*
 * Gives Qt actions and buttons a target, an action name and a tag. The name and the tag are
 * dynamic properties of the control, while the target sits in a child object that is also the
 * context of the click connection. The name is read afresh when the control fires, and sendAction
 * then looks it up among the methods of the target's meta-object.
 */
#include "core/widgets/TargetAction.h"

#include <QAbstractButton>
#include <QAction>
#include <QMetaMethod>
#include <QMetaType>
#include <QPointer>
#include <QVariant>

namespace lumivex {

namespace {

const char* const actionProperty = "lumivex.action";
const char* const tagProperty = "lumivex.tag";
const char* const bindingName = "lumivex.targetBinding";

// Lives as a child of the control, so it goes away with it; holds the target weakly.
class TargetBinding : public QObject {
public:
    explicit TargetBinding(QObject* control) : QObject(control) { setObjectName(QLatin1String(bindingName)); }
    QPointer<QObject> target;
};

TargetBinding* bindingOf(const QObject* control) {
    if (!control) return nullptr;
    for (QObject* child : control->children()) {
        // TargetBinding has no Q_OBJECT, so qobject_cast can't pick it out. The object name is
        // what makes this cast valid, so no other child of a control may carry it.
        if (child->objectName() == QLatin1String(bindingName)) return static_cast<TargetBinding*>(child);
    }
    return nullptr;
}

// Whether the sender can be passed as an argument of this (pointer) type.
bool acceptsSender(const QMetaMethod& method, const QObject* sender) {
    if (method.parameterCount() != 1) return false;
    const QMetaType type = method.parameterMetaType(0);
    if (!(type.flags() & QMetaType::PointerToQObject)) return false;
    const QMetaObject* wanted = type.metaObject();
    if (!wanted) return false;
    // A null sender can be passed as any QObject pointer.
    if (!sender) return true;
    return sender->metaObject()->inherits(wanted);
}

}  // namespace

bool sendAction(QObject* target, const QByteArray& action, QObject* sender) {
    if (!target || action.isEmpty()) return false;
    const QMetaObject* meta = target->metaObject();
    int plain = -1;
    // Goes from the last method down, so a derived class's method is met before one of the same
    // name in its base. A method taking the sender is called at once; one without parameters is
    // only remembered, because a sender-taking one may still follow, even in a base class.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != action) continue;
        if (method.methodType() == QMetaMethod::Signal) continue;
        if (acceptsSender(method, sender)) {
            // QObject is the first base of every QObject class, so the pointer needs no adjustment.
            QObject* argument = sender;
            // The argument is labelled with the method's own parameter type name, because invoke
            // compares that name with the declared type.
            return method.invoke(target, Qt::DirectConnection,
                                 QGenericArgument(method.parameterTypes().constFirst().constData(), &argument));
        }
        if (method.parameterCount() == 0 && plain < 0) plain = i;
    }
    if (plain >= 0) return meta->method(plain).invoke(target, Qt::DirectConnection);
    return false;
}

void setControlTarget(QObject* control, QObject* target, const QByteArray& action) {
    if (!control) return;
    // Deleting the old binding also ends its connection, so setting a target twice doesn't make
    // one click fire twice.
    delete bindingOf(control);
    control->setProperty(actionProperty, action);
    auto* binding = new TargetBinding(control);
    binding->target = target;
    const auto fire = [binding, control] {
        if (binding->target) sendAction(binding->target, controlAction(control), control);
    };
    if (auto* item = qobject_cast<QAction*>(control)) {
        QObject::connect(item, &QAction::triggered, binding, fire);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, binding, fire);
    }
}

QObject* controlTarget(const QObject* control) {
    const TargetBinding* binding = bindingOf(control);
    return binding ? binding->target.data() : nullptr;
}

QByteArray controlAction(const QObject* control) {
    return control ? control->property(actionProperty).toByteArray() : QByteArray();
}

qint64 controlTag(const QObject* control) {
    return control ? control->property(tagProperty).toLongLong() : 0;
}

void setControlTag(QObject* control, qint64 tag) {
    if (control) control->setProperty(tagProperty, tag);
}

}  // namespace lumivex
