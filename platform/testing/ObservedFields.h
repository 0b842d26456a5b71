#pragma once

#include "platform/Observation.h"

#include <QString>

#include <functional>
#include <vector>

namespace lumivex::testkit {

// One row of the change-notification rule of an observable object.
struct ObservedField {
    const Observable* object = nullptr;
    QString property;              // empty: `change` edits in place and must announce nothing
    std::function<void()> keep;    // hands the setter what the field already holds (or an equal value
                                   // where equal values are not a change)
    std::function<void()> change;  // hands it something else
    QString label;                 // names an edit in place
};

// A field read by `get` and written by `set` (member functions of `object`): keeping gives the
// setter the getter's value back, changing gives it `other`.
template <typename Object, typename Getter, typename Setter, typename Value>
ObservedField observedField(QString property, Object& object, Getter get, Setter set, Value other) {
    return {&object, std::move(property), [&object, get, set] { (object.*set)((object.*get)()); },
            [&object, set, other] { (object.*set)(other); }, QString()};
}

// A Boolean field: the change is its opposite.
template <typename Object>
ObservedField toggledField(QString property, Object& object, bool (Object::*get)() const, void (Object::*set)(bool)) {
    return observedField(std::move(property), object, get, set, !(object.*get)());
}

// An edit in place that nobody is told about.
ObservedField silentEdit(QString label, const Observable& object, std::function<void()> edit);

// For every row: keeping the value announces nothing, a change announces its property exactly
// once (and nothing else), and the same change again announces nothing more.
void expectNotificationsOnlyOnARealChange(const std::vector<ObservedField>& fields);

}  // namespace lumivex::testkit
