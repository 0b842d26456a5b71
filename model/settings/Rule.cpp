#include "model/settings/Rule.h"

#include "model/settings/CaseNames.h"

#include <QJsonObject>
#include <QUuid>

#include <array>

namespace lumivex {
namespace {

constexpr std::array<const char*, 7> kindNames{"app",    "calendar",    "focus", "fullscreen",
                                               "script", "screensaver", "sleep"};
constexpr std::array<const char*, 2> conditionNames{"conditionIs", "conditionIsNot"};
constexpr std::array<const char*, 2> stateNames{"front", "open"};
constexpr std::array<const char*, 9> actionNames{"skip",
                                                 "postpone1Minute",
                                                 "postpone2Minutes",
                                                 "postpone5Minutes",
                                                 "postpone10Minutes",
                                                 "postpone20Minutes",
                                                 "postpone30Minutes",
                                                 "ignoreIdle",
                                                 "treatAsIdle"};

template <typename Enum, std::size_t N>
QString nameOf(const std::array<const char*, N>& names, Enum value) {
    return QString::fromLatin1(names[static_cast<std::size_t>(value)]);
}

}  // namespace

using Rule = Settings::Rules::Rule;

QString Rule::rawValue(Kind kind) { return nameOf(kindNames, kind); }
QString Rule::rawValue(Condition condition) { return nameOf(conditionNames, condition); }
QString Rule::rawValue(State state) { return nameOf(stateNames, state); }
QString Rule::rawValue(Action action) { return nameOf(actionNames, action); }

std::optional<Rule::Kind> Rule::kindFromRawValue(const QString& text) { return caseNamed<Kind>(kindNames, text); }
std::optional<Rule::Condition> Rule::conditionFromRawValue(const QString& text) {
    return caseNamed<Condition>(conditionNames, text);
}
std::optional<Rule::State> Rule::stateFromRawValue(const QString& text) { return caseNamed<State>(stateNames, text); }
std::optional<Rule::Action> Rule::actionFromRawValue(const QString& text) {
    return caseNamed<Action>(actionNames, text);
}

QString Rule::newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

Rule::Rule() : identifier(newIdentifier()) {}

Rule::Rule(const JsonReader& reader) : Rule() {
    // The identifier says which rule this is: without one the rule is not read at all (its list
    // keeps it as stored). Every other value is read on its own, as its default when it cannot be.
    identifier = reader.string(QStringLiteral("identifier"));
    kind = caseReadOr(reader, QStringLiteral("kind"), kindNames, kind);
    isEnabled = reader.booleanOr(QStringLiteral("isEnabled"), isEnabled);
    location = reader.stringOr(QStringLiteral("location"), location);
    condition = caseReadOr(reader, QStringLiteral("condition"), conditionNames, condition);
    filter = reader.stringOr(QStringLiteral("filter"), filter);
    state = caseReadOr(reader, QStringLiteral("state"), stateNames, state);
    action = caseReadOr(reader, QStringLiteral("action"), actionNames, action);
}

void Rule::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("identifier"), identifier);
    object.insert(QStringLiteral("kind"), rawValue(kind));
    object.insert(QStringLiteral("isEnabled"), isEnabled);
    object.insert(QStringLiteral("location"), location);
    object.insert(QStringLiteral("condition"), rawValue(condition));
    object.insert(QStringLiteral("filter"), filter);
    object.insert(QStringLiteral("state"), rawValue(state));
    object.insert(QStringLiteral("action"), rawValue(action));
}

QString Rule::description() const {
    QString text = rawValue(kind) + QStringLiteral(" (") + (isEnabled ? QStringLiteral("on") : QStringLiteral("off")) +
                   QStringLiteral("): ") + rawValue(condition) + QStringLiteral(" state: ") + rawValue(state) +
                   QStringLiteral(", action: ") + rawValue(action);
    if (!filter.isEmpty())
        text += QStringLiteral(", ") + location + QStringLiteral(", filter: ") + filter;
    else if (!location.isEmpty())
        text += QStringLiteral(", ") + location;
    return text;
}

}  // namespace lumivex
