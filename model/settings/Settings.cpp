/*
 * Builds the settings document, either from defaults or from JSON, and turns it back into JSON.
 * Reading checks the format first and refuses the document if it is out of range. After that each
 * group decodes on its own, and a group that cannot be read is replaced by defaults and noted.
 * Groups are assigned through notifying setters, and the change check combines the stamps of
 * document and groups with a comparison of rule values. Writing puts down the current format and
 * version, whatever was loaded.
 */
#include "model/settings/Settings.h"

#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Other.h"
#include "model/settings/Rules.h"
#include "model/settings/Shortcuts.h"
#include "model/settings/Statistics.h"
#include "model/settings/Synced.h"

#include <QStringList>

#include <algorithm>

namespace lumivex {

// The code is kept beside the message because callers act on it: SettingsManager::load()
// write-protects a file that is too new, but moves one that is too old aside.
Settings::SettingsError::SettingsError(Code code)
    : DecodingError(QStringLiteral("format"), code == Code::tooOldFormat ? QStringLiteral("SettingsError.tooOldFormat")
                                                                         : QStringLiteral("SettingsError.tooNewFormat")),
      code_(code) {}

// Every group starts as a real object, since encode() and description() dereference all nine
// without a null check. loadedVersion_ stays 0, which makes SettingsManager::load() mark such a
// document as changed and save it.
Settings::Settings()
    : synced_(std::make_shared<Synced>()),
      activity_(std::make_shared<Activity>()),
      statistics_(std::make_shared<Statistics>()),
      changes_(std::make_shared<Changes>()),
      options_(std::make_shared<Options>()),
      shortcuts_(std::make_shared<Shortcuts>()),
      rules_(std::make_shared<Rules>()),
      advanced_(std::make_shared<Advanced>()),
      other_(std::make_shared<Other>()) {}

Settings::~Settings() = default;

// Never returns null. Only DecodingError is caught, whether it comes from the lookup or from the
// group's own constructor; any other exception leaves the document's constructor.
template <typename Group>
std::shared_ptr<Group> Settings::decodeGroup(const JsonReader& reader, const QString& key) {
    // A missing or null group is simply new; one that is there but no object at all is
    // remembered, so the store can keep the original file before writing the defaults over it.
    // Inside an object the group reads value by value.
    try {
        if (const auto object = reader.optionalObject(key)) return std::make_shared<Group>(*object);
    } catch (const DecodingError& error) {
        // Entries follow the order of the calls in the constructor, so reordering those calls
        // reorders groupFallbacks().
        groupFallbacks_.append({key, error.message()});
    }
    return std::make_shared<Group>();
}

// The group pointers are null until their setters run below, so nothing before that may use a
// group. A throw from the format or version lines leaves no document at all, unlike a damaged
// group.
Settings::Settings(const JsonReader& reader) : AbstractJSON(reader) {
    setLoadedFormat(reader.integer(QStringLiteral("format")));
    // Both limits are 1 at present, so only format 1 passes: 0 is too old and 2 is too new.
    // Checking before the groups keeps a foreign format from being taken for a set of damaged
    // groups.
    if (loadedFormat_ < oldestFormat) throw SettingsError(SettingsError::Code::tooOldFormat);
    if (loadedFormat_ > currentFormat) throw SettingsError(SettingsError::Code::tooNewFormat);
    setLoadedVersion(reader.integer(QStringLiteral("version")));
    setSynced(decodeGroup<Synced>(reader, QStringLiteral("synced")));
    setActivity(decodeGroup<Activity>(reader, QStringLiteral("activity")));
    setStatistics(decodeGroup<Statistics>(reader, QStringLiteral("statistics")));
    setChanges(decodeGroup<Changes>(reader, QStringLiteral("changes")));
    setOptions(decodeGroup<Options>(reader, QStringLiteral("options")));
    setShortcuts(decodeGroup<Shortcuts>(reader, QStringLiteral("shortcuts")));
    setRules(decodeGroup<Rules>(reader, QStringLiteral("rules")));
    setAdvanced(decodeGroup<Advanced>(reader, QStringLiteral("advanced")));
    setOther(decodeGroup<Other>(reader, QStringLiteral("other")));
    // Values noted inside a group that then fell back whole are told with their group.
    for (const QString& path : reader.readAsDefault()) {
        // The character after the group name must be a dot or a bracket, so with "options" fallen
        // back, "options.statusIcon" is left out but a path starting with "optionsExtra" is not.
        // This has to run after all groups are decoded, when groupFallbacks_ is complete.
        const bool inFallenBackGroup = std::any_of(groupFallbacks_.cbegin(), groupFallbacks_.cend(), [&](const auto& f) {
            return path.startsWith(f.group + QLatin1Char('.')) || path.startsWith(f.group + QLatin1Char('['));
        });
        if (!inFallenBackGroup) valuesReadAsDefaults_.append(path);
    }
}

// The group setters hand over ownership and name the property for observers. Pass a real group:
// the other methods here use the pointers unchecked.
void Settings::setSynced(std::shared_ptr<Synced> group) { setAndNotify(synced_, std::move(group), QStringLiteral("synced")); }
void Settings::setActivity(std::shared_ptr<Activity> group) {
    setAndNotify(activity_, std::move(group), QStringLiteral("activity"));
}
void Settings::setStatistics(std::shared_ptr<Statistics> group) {
    setAndNotify(statistics_, std::move(group), QStringLiteral("statistics"));
}
void Settings::setChanges(std::shared_ptr<Changes> group) {
    setAndNotify(changes_, std::move(group), QStringLiteral("changes"));
}
void Settings::setOptions(std::shared_ptr<Options> group) {
    setAndNotify(options_, std::move(group), QStringLiteral("options"));
}
void Settings::setShortcuts(std::shared_ptr<Shortcuts> group) {
    setAndNotify(shortcuts_, std::move(group), QStringLiteral("shortcuts"));
}
void Settings::setRules(std::shared_ptr<Rules> group) { setAndNotify(rules_, std::move(group), QStringLiteral("rules")); }
void Settings::setAdvanced(std::shared_ptr<Advanced> group) {
    setAndNotify(advanced_, std::move(group), QStringLiteral("advanced"));
}
void Settings::setOther(std::shared_ptr<Other> group) { setAndNotify(other_, std::move(group), QStringLiteral("other")); }

bool Settings::mayHaveChangedSince(quint64 stamp) const {
    // Shortcuts are asked for contentStamp() and so stay out of the latestChangeStamp() list. A
    // stamp equal to the latest counts as unchanged: with both at 12, only the rule values can
    // still report a change.
    const quint64 latest = std::max({changeStamp(),
                                     latestChangeStamp(synced_, activity_, statistics_, changes_, options_, rules_,
                                                       advanced_, other_),
                                     shortcuts_->contentStamp()});
    // Rules are edited in place without a stamp: their values tell.
    return latest > stamp || rules_->itemValuesDiffer();
}

// Sets the values that itemValuesDiffer() compares with in mayHaveChangedSince().
void Settings::rememberComparedValues() { rules_->rememberItemValues(); }

void Settings::encode(QJsonObject& object) const {
    // Not loadedFormat_ and loadedVersion_: the groups below are written in today's form, so the
    // numbers must say so.
    object.insert(QStringLiteral("format"), currentFormat);
    object.insert(QStringLiteral("version"), currentVersion);
    // The keys must match those given to decodeGroup(). A key spelt differently would be read back
    // as a missing group, giving defaults without any fallback entry.
    const auto put = [&](const char* key, const auto& group) {
        QJsonObject part;
        group->encode(part);
        object.insert(QLatin1String(key), part);
    };
    put("synced", synced_);
    put("activity", activity_);
    put("statistics", statistics_);
    put("changes", changes_);
    put("options", options_);
    put("shortcuts", shortcuts_);
    put("rules", rules_);
    put("advanced", advanced_);
    put("other", other_);
}

QString Settings::description() const {
    return QStringLiteral("Settings: ") + QStringList{synced_->description(),   activity_->description(),
                                                       statistics_->description(), changes_->description(),
                                                       options_->description(),  shortcuts_->description(),
                                                       rules_->description(),    advanced_->description(),
                                                       other_->description()}
                                              .join(QStringLiteral(", "));
}

// Fixed letters separate the parts, so a change of order or letter changes the meaning of the
// line. With the dock icon shown, the status menu off, 3 rules, the event source detector, no
// alert and animation on, it begins "PdYsN.x3.iSaNsY".
QString Settings::statsText() const {
    using StatusIcon = Options::StatusIcon;
    using IdleDetector = Advanced::IdleDetector;
    const auto yesNo = [](bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); };

    // Holding the pointer keeps this group alive and the same for all reads below, even if another
    // is assigned meanwhile.
    const auto theOptions = options();
    QString text = QStringLiteral("Pd") + yesNo(theOptions->showDockIcon()) + QStringLiteral("s");
    // A hidden menu gives a lone "N", while a shown menu without an icon gives "N" followed by a
    // title letter.
    if (!theOptions->showStatusMenu()) {
        text += QStringLiteral("N");
    } else {
        const StatusIcon icon = theOptions->statusIcon();
        switch (icon) {
        case StatusIcon::none: text += QStringLiteral("N"); break;
        case StatusIcon::breakLabel: text += QStringLiteral("L"); break;
        case StatusIcon::doneLabel: text += QStringLiteral("U"); break;
        case StatusIcon::appColor: text += QStringLiteral("C"); break;
        case StatusIcon::appGray: text += QStringLiteral("G"); break;
        case StatusIcon::appBlack: text += QStringLiteral("B"); break;
        case StatusIcon::appWhite: text += QStringLiteral("W"); break;
        // A newly added icon also lands here and is counted as "S" until it gets its own case.
        default: text += QStringLiteral("S"); break;  // the fourteen symbol images
        }
        // By position: the countdown and time titles have letters of their own, the rest "U".
        static const char titleLetters[] = "NBUCSFD";
        const auto position = static_cast<std::size_t>(theOptions->statusTitle());
        // sizeof counts the closing zero, so 8 - 1 leaves positions 0 to 6; position 7 and up
        // gives "U". The letters depend on the order of the title enumerators.
        text += QLatin1Char(position < sizeof titleLetters - 1 ? titleLetters[position] : 'U');
    }
    text += QStringLiteral(".x") + QString::number(rules()->items().size()) + QStringLiteral(".i");

    const auto theAdvanced = advanced();
    // There is no default here, so a detector without a case would add no letter.
    switch (theAdvanced->idleDetector()) {
    case IdleDetector::pendingSetup: text += QStringLiteral("U"); break;
    case IdleDetector::off: text += QStringLiteral("N"); break;
    case IdleDetector::eventSource: text += QStringLiteral("S"); break;
    case IdleDetector::eventMonitor: text += QStringLiteral("M"); break;
    }
    text += QStringLiteral("a") + yesNo(theAdvanced->alertOfAnotherApp());
    text += QStringLiteral("s") + yesNo(theAdvanced->animateStatusToSettings());

    const auto theActivity = activity();
    // With both kinds of tracking off, the scale follows the "a" directly.
    text += QStringLiteral("a");
    if (theActivity->trackBreaks()) text += QStringLiteral("B");
    if (theActivity->trackApps()) text += QStringLiteral("A");
    text += Activity::rawValue(theActivity->scale()) + QStringLiteral("s");

    const auto theChanges = changes();
    // The "l" is written even when all four switches are off, and then ends the text.
    text += QStringLiteral("l");
    if (theChanges->logChanges()) text += QStringLiteral("A");
    if (theChanges->showSchedule()) text += QStringLiteral("S");
    if (theChanges->showBreaks()) text += QStringLiteral("B");
    if (theChanges->showOther()) text += QStringLiteral("O");
    return text;
}

}  // namespace lumivex
