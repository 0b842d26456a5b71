#pragma once
// Break actions as the model tests build and compare them.

#include "model/break/Action.h"
#include "model/break/Break.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace lumivex::testkit {

// A speech action with no offset.
inline std::shared_ptr<Break::Action> action(const QString& identifier,
                                             Break::Action::Stage stage = Break::Action::Stage::afterStart) {
    return Break::Action::make(Break::Action::Kind::speech, identifier,
                               std::make_shared<Interval>(0, Interval::Units::second), stage);
}

inline QStringList identifiers(const Break::ActionList& actions) {
    QStringList result;
    for (const auto& a : actions) result.append(a->identifier());
    return result;
}

inline QJsonObject encoded(const Break::Action& action) {
    QJsonObject object;
    action.encode(object);
    return object;
}

}  // namespace lumivex::testkit
