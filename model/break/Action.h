#pragma once

#include "core/Interval.h"
#include "core/JsonReader.h"
#include "model/break/ActionIcon.h"
#include "model/break/Break.h"
#include "platform/Observation.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace lumivex {

// Something done at a chosen stage of a break, shifted by an offset: play a sound, flash the screen,
// speak a text, run a script... This is what every kind has in common; the kinds are subclasses
// (FadeAction.h and the others), and a document's "actions" entries are read through Box, which
// picks the class by the entry's "kind".
//
// identifier is fixed at creation; offsetInterval, stage, buttonTitle and decodedKind are observed
// (notifying only on a real change, the interval by object identity). The kinds' own fields are
// plain values that notify nobody. Two actions are equal when their identifiers are. Main thread only.
class Break::Action : public Observable {
public:
    enum class Kind { fade, flashScreen, notification, script, shortcut, sound, soundVolume, speech };
    enum class Stage {
        beforeDue, afterStart, afterFadeIn, beforeFadeOut, beforeFinish,
        afterDone, afterPostponeOrSkip, afterAnyEnd, whenButtonClicked
    };
    class Box;

    static constexpr std::array<const char*, 8> kindNames{
        "fade", "flashScreen", "notification", "script", "shortcut", "sound", "soundVolume", "speech"};
    static constexpr std::array<const char*, 9> stageNames{
        "beforeDue", "afterStart", "afterFadeIn", "beforeFadeOut", "beforeFinish",
        "afterDone", "afterPostponeOrSkip", "afterAnyEnd", "whenButtonClicked"};
    static constexpr std::array<const char*, 9> stageDescriptions{
        "before due", "after start", "after fade in", "before fade out", "before finish",
        "after done", "after postpone or skip", "after any end", "when button clicked"};
    // The numbers by which older files, the bridges and the action runner name the stages.
    static constexpr std::array<qint64, 9> stageCodes{0, 1, 2, 10, 11, 12, 20, 30, 40};

    static QString rawValue(Kind kind);
    static QString rawValue(Stage stage);
    static std::optional<Kind> kindFromRawValue(const QString& text);
    static std::optional<Stage> stageFromRawValue(const QString& text);
    static QString stageDescription(Stage stage);
    static qint64 stageCode(Stage stage);
    // nullopt for a number that is no stage code.
    static std::optional<Stage> stageFromCode(qint64 code);
    // The value itself when it is a stage code (0, 1, 2, 10, 11, 12, 20, 30, 40), otherwise nullopt.
    static std::optional<qint64> version2Stage(qint64 value);

    // A new action of the given kind with that kind's defaults.
    static std::shared_ptr<Action> make(Kind kind, QString identifier, std::shared_ptr<Interval> offsetInterval,
                                        Stage stage);

    // Appends one action per usable entry of a version-2 "config" dictionary's "actions" array,
    // after those the list holds. Unusable entries are skipped; it never fails.
    static void importVersion2Actions(Break::ActionList& actions, const QJsonValue& config);

    // Whether this system lets the actions page try an action at once. Always so here.
    static bool systemAllowsTrying() { return true; }

    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // ---- Answered by each kind (class-level members) ----
    virtual Kind kind() const = 0;
    virtual QString kindIconName() const = 0;
    virtual QString kindDisplayName() const = 0;

    // ---- Instance members ----
    Kind decodedKind() const { return decodedKind_; }
    void setDecodedKind(Kind value) { setAndNotify(decodedKind_, value, QStringLiteral("decodedKind")); }
    virtual qint64 version() const { return 1; }
    const QString& identifier() const { return identifier_; }
    // The latest change stamp of the action and of its offset (changed in place).
    quint64 contentStamp() const { return std::max(changeStamp(), latestChangeStamp(offsetInterval_)); }
    const std::shared_ptr<Interval>& offsetInterval() const { return offsetInterval_; }
    void setOffsetInterval(std::shared_ptr<Interval> value) {
        setAndNotify(offsetInterval_, std::move(value), QStringLiteral("offsetInterval"));
    }
    Stage stage() const { return stage_; }
    void setStage(Stage value) { setAndNotify(stage_, value, QStringLiteral("stage")); }
    const QString& buttonTitle() const { return buttonTitle_; }
    void setButtonTitle(QString value) { setAndNotify(buttonTitle_, std::move(value), QStringLiteral("buttonTitle")); }

    // buttonTitle trimmed of white space and line breaks; "Run Action" when nothing is left.
    QString buttonDisplayTitle() const;
    virtual ActionIcon icon() const;
    virtual QString iconName() const { return kindIconName(); }
    virtual QString displayName() const { return kindDisplayName(); }
    virtual bool canTry() const { return systemAllowsTrying(); }

    // The base keys ("kind", "version", "identifier", "offsetInterval", "stage", "buttonTitle"),
    // then the kind's own keys.
    virtual void encode(QJsonObject& object) const;
    // "Play Sound (sound) action (ID) at 0 secs after start", kinds append their fields.
    virtual QString description() const;

    // Reads a kind's version-2 entry fields into this new action (the base reads none).
    virtual void importVersion2(const QJsonObject& entry);

    // Brings the offset and the kind's numbers within what their fields on the actions page allow
    // (FieldBounds). True when anything changed.
    virtual bool keepInBounds();

    bool operator==(const Action& other) const { return identifier_ == other.identifier_; }

protected:
    Action(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage);
    // Reads the base keys; "version" is not read. Throws DecodingError.
    explicit Action(const JsonReader& reader);

private:
    Kind decodedKind_ = Kind::script;
    QString identifier_;
    std::shared_ptr<Interval> offsetInterval_;
    Stage stage_ = Stage::afterStart;
    QString buttonTitle_;
};

// Reads and writes one entry of a break's "actions" array. The kinds are made here by "kind";
// a Box encodes as the action's own object.
class Break::Action::Box {
public:
    // How entries become actions: as the kinds of this program, or as plain actions that keep only
    // the base keys (the break helper, which shows actions but does not run them).
    enum class Variant { kinds, plain };

    explicit Box(std::shared_ptr<Action> action) : value(std::move(action)) {}
    // Throws DecodingError for an unknown "kind" or an entry its kind cannot read.
    explicit Box(const JsonReader& reader, Variant variant = Variant::kinds);
    void encode(QJsonObject& object) const { value->encode(object); }

    std::shared_ptr<Action> value;
    // Whether the entry held numbers out of their bounds, read as the nearest ones allowed.
    bool clampedWhenRead = false;

    using Undecoded = Break::UndecodedActions;
    struct List {
        Break::ActionList actions;
        Undecoded undecoded;
        // Whether some entry held numbers out of their bounds (see Action::keepInBounds).
        bool clampedWhenRead = false;
    };

    // Reads the array under `key` of a break, entry by entry: an entry that cannot be read is
    // logged with its reason and kept as it was, for encodeList to write back in its place, and
    // costs none of the other actions.
    static List decodeList(const JsonReader& breakReader, const QString& key, const QString& owner,
                           Variant variant = Variant::kinds);
    // The actions in memory, with each kept entry back at its place (or at the end of a list that
    // became shorter).
    static QJsonArray encodeList(const Break::ActionList& actions, const Undecoded& undecoded);
};

}  // namespace lumivex
