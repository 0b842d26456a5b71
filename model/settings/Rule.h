#pragma once

#include "model/settings/Rules.h"

#include <optional>

namespace lumivex {

// One rule: what it watches, the thing it watches where the kind needs one, and what a match
// does. A plain shared object whose fields are read and written in place.
class Settings::Rules::Rule {
public:
    enum class Kind { app, calendar, focus, fullscreen, script, screensaver, sleep };
    enum class Condition { conditionIs, conditionIsNot };
    enum class State { front, open };
    // The rules manager indexes its defer values by this order.
    enum class Action {
        skip,
        postpone1Minute,
        postpone2Minutes,
        postpone5Minutes,
        postpone10Minutes,
        postpone20Minutes,
        postpone30Minutes,
        ignoreIdle,
        treatAsIdle,
    };

    static QString rawValue(Kind kind);
    static QString rawValue(Condition condition);
    static QString rawValue(State state);
    static QString rawValue(Action action);
    static std::optional<Kind> kindFromRawValue(const QString& text);
    static std::optional<Condition> conditionFromRawValue(const QString& text);
    static std::optional<State> stateFromRawValue(const QString& text);
    static std::optional<Action> actionFromRawValue(const QString& text);

    // Every field at its default, with a fresh identifier.
    Rule();
    // "identifier" is required (DecodingError); every other value that is missing or cannot be read
    // is its default (noted on the reader when it was there).
    explicit Rule(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    // A new random UUID, upper case, without braces.
    static QString newIdentifier();

    bool operator==(const Rule&) const = default;

    QString identifier;
    Kind kind = Kind::app;
    bool isEnabled = true;
    // An application's executable path, a calendar's identifier or a rule script's name.
    QString location;
    Condition condition = Condition::conditionIs;
    // For calendar rules, the text that events are matched against.
    QString filter;
    // For application rules: frontmost, or only running.
    State state = State::front;
    Action action = Action::skip;
};

inline auto Settings::Rules::actionForDeferMinutes(qint64 minutes) {
    using Action = Rule::Action;
    switch (minutes) {
    case 1: return Action::postpone1Minute;
    case 2: return Action::postpone2Minutes;
    case 5: return Action::postpone5Minutes;
    case 10: return Action::postpone10Minutes;
    case 20: return Action::postpone20Minutes;
    case 30: return Action::postpone30Minutes;
    default: return Action::skip;
    }
}

}  // namespace lumivex
