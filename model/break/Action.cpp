/*
 * Moves break actions between JSON and memory, and translates kinds and stages to and from their
 * names and codes. Box::decodeList reads an array entry by entry: Box picks a class by the "kind"
 * key, the base constructor reads the shared keys, and keepInBounds then corrects the numbers.
 * Entries that fail to decode travel beside the actions as raw JSON with their original indexes,
 * from which encodeList puts them back. Version-2 data takes its own route through
 * importVersion2Actions, which builds actions with make and applies the same bounds.
 */
#include "model/break/Action.h"

#include "core/Version2Import.h"
#include "model/break/DescriptionText.h"
#include "model/break/EnumText.h"
#include "model/break/FadeAction.h"
#include "model/break/FieldBounds.h"
#include "model/break/FlashScreenAction.h"
#include "model/break/NotificationAction.h"
#include "model/break/ScriptAction.h"
#include "model/break/ShortcutAction.h"
#include "model/break/SoundAction.h"
#include "model/break/SoundVolumeAction.h"
#include "model/break/SpeechAction.h"
#include "platform/Log.h"

#include <QJsonArray>

#include <cmath>

namespace lumivex {
namespace {

// The break helper's action: the base keys only, with the kind as the document gave it. It has no
// icon or kind-level names, and shows its button title where the kinds show their names.
class PlainAction final : public Break::Action {
public:
    explicit PlainAction(const JsonReader& reader) : Action(reader) {}

    // Answers with the kind read by the base constructor, so encode() writes back the same "kind"
    // although one class stands for them all.
    Kind kind() const override { return decodedKind(); }
    // qFatal ends the program, so icon(), iconName() and the kind-level names must not be asked of
    // a plain action. encode() and description() stay usable because they go through kind() and
    // displayName() instead.
    QString kindIconName() const override { qFatal("Forgot to override iconName!"); }
    QString kindDisplayName() const override { qFatal("Forgot to override displayName!"); }
    QString displayName() const override { return buttonDisplayTitle(); }
    ActionIcon icon() const override { qFatal("Forgot to override iconName!"); }
};

Break::Action::Kind requiredKind(const JsonReader& reader) {
    const QString key = QStringLiteral("kind");
    const QString text = reader.string(key);
    const auto kind = Break::Action::kindFromRawValue(text);
    // fail() has to leave by throwing: the next line dereferences the optional, which is empty
    // here.
    if (!kind) reader.fail(key, QStringLiteral("Cannot initialize Kind from invalid String value %1").arg(text));
    return *kind;
}

std::shared_ptr<Break::Action> decodeKind(const JsonReader& reader) {
    using K = Break::Action::Kind;
    // The kind is checked here before any object is made; the base constructor reads it again to
    // fill decodedKind_. A new Kind needs a case here and in Action::make.
    switch (requiredKind(reader)) {
    case K::fade: return std::make_shared<Break::FadeAction>(reader);
    case K::flashScreen: return std::make_shared<Break::FlashScreenAction>(reader);
    case K::notification: return std::make_shared<Break::NotificationAction>(reader);
    case K::script: return std::make_shared<Break::ScriptAction>(reader);
    case K::shortcut: return std::make_shared<Break::ShortcutAction>(reader);
    case K::sound: return std::make_shared<Break::SoundAction>(reader);
    case K::soundVolume: return std::make_shared<Break::SoundVolumeAction>(reader);
    case K::speech: return std::make_shared<Break::SpeechAction>(reader);
    }
    reader.fail(QStringLiteral("kind"), QStringLiteral("unknown kind"));
}

// An integer entry, as version-2 files hold them.
std::optional<qint64> integerEntry(const QJsonObject& dictionary, const QString& key) {
    const QJsonValue value = dictionary.value(key);
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // Up to 2^53 a double holds every whole number exactly, so the cast below neither rounds nor
    // overflows. For example 10.0 gives 10, while 10.5 gives nullopt.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

}  // namespace

QString Break::Action::rawValue(Kind kind) { return EnumText::raw(kind, kindNames); }
QString Break::Action::rawValue(Stage stage) { return EnumText::raw(stage, stageNames); }
std::optional<Break::Action::Kind> Break::Action::kindFromRawValue(const QString& text) {
    return EnumText::fromRaw<Kind>(text, kindNames);
}
std::optional<Break::Action::Stage> Break::Action::stageFromRawValue(const QString& text) {
    return EnumText::fromRaw<Stage>(text, stageNames);
}
QString Break::Action::stageDescription(Stage stage) { return EnumText::raw(stage, stageDescriptions); }
// The enum value is the index into the table, so Stage and stageCodes must keep the same order:
// beforeFadeOut is the fourth stage, index 3, and gives 10.
qint64 Break::Action::stageCode(Stage stage) { return stageCodes[static_cast<std::size_t>(stage)]; }

// Searches the table because the codes have gaps: 10 is found at index 3 and gives beforeFadeOut,
// while 3 matches no entry and gives nullopt.
std::optional<Break::Action::Stage> Break::Action::stageFromCode(qint64 code) {
    for (std::size_t i = 0; i < stageCodes.size(); ++i)
        if (stageCodes[i] == code) return static_cast<Stage>(i);
    return std::nullopt;
}

std::optional<qint64> Break::Action::version2Stage(qint64 value) {
    if (stageFromCode(value)) return value;
    return std::nullopt;
}

std::shared_ptr<Break::Action> Break::Action::make(Kind kind, QString identifier,
                                                   std::shared_ptr<Interval> offsetInterval, Stage stage) {
    switch (kind) {
    case Kind::fade: return std::make_shared<FadeAction>(std::move(identifier), std::move(offsetInterval), stage);
    case Kind::flashScreen:
        return std::make_shared<FlashScreenAction>(std::move(identifier), std::move(offsetInterval), stage);
    case Kind::notification:
        return std::make_shared<NotificationAction>(std::move(identifier), std::move(offsetInterval), stage);
    case Kind::script: return std::make_shared<ScriptAction>(std::move(identifier), std::move(offsetInterval), stage);
    case Kind::shortcut:
        return std::make_shared<ShortcutAction>(std::move(identifier), std::move(offsetInterval), stage);
    case Kind::sound: return std::make_shared<SoundAction>(std::move(identifier), std::move(offsetInterval), stage);
    case Kind::soundVolume:
        return std::make_shared<SoundVolumeAction>(std::move(identifier), std::move(offsetInterval), stage);
    case Kind::speech: return std::make_shared<SpeechAction>(std::move(identifier), std::move(offsetInterval), stage);
    }
    // Reached only by a value outside the enum, since the switch covers the eight kinds.
    return nullptr;
}

// decodedKind_ is not set here and keeps its initial value whatever class is built, so callers
// should ask kind() for the kind. The button title starts empty, which shows as "Run Action".
Break::Action::Action(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
    : identifier_(std::move(identifier)), offsetInterval_(std::move(offsetInterval)), stage_(stage) {}

Break::Action::Action(const JsonReader& reader) {
    // The kind and the identifier make the action what it is: without them it is not read (and is
    // kept as stored). Every other value is read on its own, from the default of a new action.
    decodedKind_ = requiredKind(reader);
    identifier_ = reader.string(QStringLiteral("identifier"));
    // A fresh interval is made for each action as the fallback, since intervals are changed in
    // place and a shared one would shift several actions at once.
    offsetInterval_ = Interval::readOr(reader, QStringLiteral("offsetInterval"),
                                       std::make_shared<Interval>(0, Interval::Units::second));
    stage_ = EnumText::readOr(reader, QStringLiteral("stage"), stageNames, Stage::afterStart);
    buttonTitle_ = reader.stringOr(QStringLiteral("buttonTitle"), QString());
}

QString Break::Action::buttonDisplayTitle() const {
    // Trims only the shown text; encode() still writes buttonTitle_ with its spaces.
    const QString title = buttonTitle().trimmed();
    return title.isEmpty() ? QStringLiteral("Run Action") : title;
}

// Built from the virtual iconName() and displayName(), so a kind that overrides either one gets a
// matching icon without overriding this too.
ActionIcon Break::Action::icon() const {
    ActionIcon result;
    result.source = ActionIcon::Source::symbol;
    result.name = iconName();
    result.accessibilityDescription = displayName();
    return result;
}

void Break::Action::encode(QJsonObject& object) const {
    QJsonObject offset;
    // The offset is dereferenced without a check here and in description(), so an action must hold
    // a non-null interval before it is written or described.
    offsetInterval_->encode(offset);
    object.insert(QStringLiteral("kind"), rawValue(kind()));
    object.insert(QStringLiteral("version"), version());
    object.insert(QStringLiteral("identifier"), identifier_);
    object.insert(QStringLiteral("offsetInterval"), offset);
    object.insert(QStringLiteral("stage"), rawValue(stage_));
    object.insert(QStringLiteral("buttonTitle"), buttonTitle_);
}

QString Break::Action::description() const {
    return QStringLiteral("%1 (%2) action (%3) at %4 %5")
        .arg(descriptionText(displayName()), rawValue(kind()), descriptionText(identifier_),
             offsetInterval_->amountWithBriefUnitsName(),
             stageDescription(stage_));
}

void Break::Action::importVersion2(const QJsonObject&) {}

bool Break::Action::keepInBounds() {
    // Change is detected by comparing stamps around the setter, which does nothing when it is
    // given the same interval object. The kinds' own fields do not move the stamp, so an override
    // that corrects them has to report that itself.
    const quint64 before = contentStamp();
    setOffsetInterval(FieldBounds::clampedInterval(offsetInterval_, FieldBounds::actionOffset, FieldBounds::clockUnits));
    return contentStamp() != before;
}

void Break::Action::importVersion2Actions(Break::ActionList& actions, const QJsonValue& config) {
    if (!config.isObject()) return;
    const QJsonValue entries = config.toObject().value(QStringLiteral("actions"));
    if (!entries.isArray()) return;
    const QJsonArray array = entries.toArray();
    // The whole entry list must be dictionaries, as version-2 files wrote it.
    for (const QJsonValue& entry : array)
        if (!entry.isObject()) return;

    // Names are matched exactly, including case. An entry with a class outside this table is
    // skipped without a log line.
    static const std::array<std::pair<const char*, Kind>, 6> classes{{
        {"FadeAction", Kind::fade},
        {"FlashScreenAction", Kind::flashScreen},
        {"NotificationAction", Kind::notification},
        {"ScriptAction", Kind::script},
        {"SoundAction", Kind::sound},
        {"SpeechAction", Kind::speech},
    }};

    for (const QJsonValue& value : array) {
        const QJsonObject entry = value.toObject();
        const QJsonValue className = entry.value(QStringLiteral("representedClassName"));
        const QJsonValue identifier = entry.value(QStringLiteral("identifier"));
        if (!className.isString() || !identifier.isString()) continue;

        // A missing, fractional or unknown stage falls back to afterStart: 10 becomes
        // beforeFadeOut, 13 stays afterStart.
        Stage stage = Stage::afterStart;
        if (const auto code = integerEntry(entry, QStringLiteral("stage")))
            if (const auto known = version2Stage(*code)) stage = *stageFromCode(*known);

        // The starting offset here is 30 minutes, unlike the 0 seconds of the JSON reader. It is
        // made inside the loop so that imported actions do not share one interval.
        auto offset = std::make_shared<Interval>(30, Interval::Units::minute);
        Version2Import::readInterval(offset, QStringLiteral("offsetInterval"), entry);

        std::optional<Kind> kind;
        for (const auto& [name, k] : classes)
            if (className.toString() == QLatin1String(name)) kind = k;
        if (!kind) continue;

        auto action = make(*kind, identifier.toString(), offset, stage);
        // Must come before keepInBounds(), so that the numbers taken from the entry are corrected
        // too.
        action->importVersion2(entry);
        // The same bounds as the reader's, so the file written now reads back unchanged.
        action->keepInBounds();
        actions.push_back(std::move(action));
    }
}

// ---- Box ----

Break::Action::Box::Box(const JsonReader& reader, Variant variant) {
    if (variant == Variant::plain) {
        value = std::make_shared<PlainAction>(reader);
    } else {
        value = decodeKind(reader);
    }
    // Done after construction because a virtual call from the base constructor would not reach the
    // kind's own keepInBounds().
    clampedWhenRead = value->keepInBounds();
}

Break::Action::Box::List Break::Action::Box::decodeList(const JsonReader& breakReader, const QString& key,
                                                        const QString& owner, Variant variant) {
    List list;
    // A missing key is an ordinary empty list and is not logged, unlike a value of the wrong type.
    if (!breakReader.contains(key)) return list;
    const QJsonValue entries = breakReader.object().value(key);
    if (!entries.isArray()) {
        log::error(QStringLiteral("Unable to decode the actions of %1: %2 is not a list of actions")
                       .arg(owner, breakReader.pathOf(key)));
        return list;
    }
    const QJsonArray array = entries.toArray();
    for (int i = 0; i < array.size(); ++i) {
        // The try block surrounds a single entry, so a DecodingError costs only that entry and the
        // loop goes on.
        try {
            Box box(breakReader.element(key, array, i), variant);
            list.clampedWhenRead = list.clampedWhenRead || box.clampedWhenRead;
            list.actions.push_back(std::move(box.value));
        } catch (const DecodingError& error) {
            // toObject() gives an empty object for an entry that is not one, so the log then names
            // it by its index, such as "#2".
            const QJsonValue identifier = array.at(i).toObject().value(QStringLiteral("identifier"));
            const QString name = identifier.isString() ? identifier.toString() : QStringLiteral("#%1").arg(i);
            log::error(QStringLiteral("Unable to decode action %1 of %2: %3").arg(name, owner, error.message()));
            list.undecoded.entries.append(array.at(i));
            // Grows in step with entries. The index is the place in the stored array, counting
            // decoded and undecoded entries alike, and is ascending, as encodeList expects.
            list.undecoded.positions.append(i);
        }
    }
    if (!list.undecoded.entries.isEmpty())
        log::line(QStringLiteral("Keeping %1 undecoded actions of %2 unchanged").arg(list.undecoded.entries.size()).arg(owner));
    return list;
}

QJsonArray Break::Action::Box::encodeList(const Break::ActionList& actions, const Undecoded& undecoded) {
    QJsonArray array;
    qsizetype kept = 0;
    const auto keepDueEntries = [&] {
        // An entry is due once the output has reached its old index. With A, X, B stored and X
        // undecoded at 1, A is written first, the size becomes 1, X follows, then B. The loop
        // repeats because each kept entry lengthens the output and can make its neighbour due.
        while (kept < undecoded.entries.size() && undecoded.positions.value(kept) <= array.size())
            array.append(undecoded.entries.at(kept++));
    };
    for (const auto& action : actions) {
        keepDueEntries();
        QJsonObject object;
        Box(action).encode(object);
        array.append(object);
    }
    // Places entries that stood directly after the last action. The loop below then appends those
    // whose old index lies beyond the shortened list, so none is dropped: with A and B deleted, X
    // at 1 is still written.
    keepDueEntries();
    while (kept < undecoded.entries.size()) array.append(undecoded.entries.at(kept++));
    return array;
}

}  // namespace lumivex
