#pragma once

#include "model/settings/Settings.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumivex {

// The user's rules: conditions under which a due break is skipped or postponed, or idle time
// counts or does not count as a natural break. Data only; the rules manager evaluates them.
class Settings::Rules : public Observable {
public:
    class Rule;
    using RuleList = QList<std::shared_ptr<Rule>>;

    // The default rules, each with a fresh identifier.
    Rules();
    // Rule by rule: without "items" the group has the default rules; an "items" that is not a list
    // gives them too (noted). A rule that cannot be read is kept as stored, in its place.
    explicit Rules(const JsonReader& reader);
    ~Rules();

    void encode(QJsonObject& object) const;
    QString description() const;

    // Replaces the list with application rules made from the old exclusion lists, when the old
    // preferences (the whole dictionary) hold them; otherwise leaves the list untouched.
    void importVersion2(const QJsonValue& preferences);
    // The action of imported application rules for the old "deferMinutesForExclusions":
    // 1, 2, 5, 10, 20 and 30 minutes postpone, every other value skips. (Defined with Rule.)
    static auto actionForDeferMinutes(qint64 minutes);

    // Rules are shared objects; editing one in place notifies nobody (the store still sees the
    // change: the document compares the rules' values with those it last had on disk). Every
    // assignment of the list notifies.
    const RuleList& items() const { return items_; }
    void setItems(RuleList items);

    // For the document: keeps the values of the rules as they are now, and tells whether they
    // differ from the values kept (they do while none are kept).
    void rememberItemValues();
    bool itemValuesDiffer() const;

    static RuleList defaultRules();

    // The "items" entries that could not be read as rules (not an object, no identifier), with
    // the place each had in the list and why. They are written back unchanged in their places,
    // so a rule this program cannot read, say one of a newer version, is never lost by a save.
    struct UndecodedRules {
        QJsonArray entries;
        QList<qsizetype> positions;  // ascending, one per entry
        QStringList reasons;         // key paths and what was wrong, never the values
    };
    const UndecodedRules& undecodedRules() const { return undecoded_; }

private:
    RuleList items_;
    UndecodedRules undecoded_;
    std::optional<std::vector<Rule>> rememberedItems_;
};

}  // namespace lumivex

// A group is not much use without its rules.
#include "model/settings/Rule.h"
