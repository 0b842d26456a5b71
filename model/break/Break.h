#pragma once

#include "core/AbstractJSON.h"
#include "core/DecodingError.h"
#include "core/JsonReader.h"
#include "platform/Observation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

// A break's definition, the "Config" document of its package: identity and name, schedule,
// control-panel options, per-machine options, one display setting per screen and the actions.
// Its parts are nested classes, each defined in its own header (model/break/Schedule.h defines
// Break::Schedule, and so on). The run state is a document of its own (Break::State), held here
// but written beside this one.
//
// Setters notify only on a real change: parts by object identity, action lists by the identifiers
// of their actions in order; assigning the display list always notifies. Main thread only.
class Break : public AbstractJSON, public Observable {
public:
    class Info;
    class Local;
    class Display;
    class State;
    class Schedule;
    class Controls;
    class Action;
    class FadeAction;
    class FlashScreenAction;
    class NotificationAction;
    class ScriptAction;
    class ShortcutAction;
    class SoundAction;
    class SoundVolumeAction;
    class SpeechAction;

    using ActionList = std::vector<std::shared_ptr<Action>>;
    using DisplayList = std::vector<std::shared_ptr<Display>>;

    // What identifies a connected screen to the display list: its number, name and identifier
    // (Display::screenInfo makes one from a screen).
    struct ScreenInfo {
        qint64 screenID = 0;
        std::optional<QString> name;
        std::optional<QString> uuid;
    };

    static constexpr qint64 currentFormat = 1;
    static constexpr qint64 oldestFormat = 1;
    static constexpr qint64 currentVersion = 1;

    // A document of a format this program cannot read.
    class BreakError : public DecodingError {
    public:
        enum class Code { tooOldFormat, tooNewFormat };
        explicit BreakError(Code code);
        Code code() const { return code_; }
        // "Break.BreakError.tooNewFormat"
        QString name() const;

    private:
        Code code_;
    };

    // A new break: new info, schedule, controls and local part, a new run state, the two displays of
    // the older form ("Icon" for the active screen, "[BLANK]" for the others) and no actions.
    Break();
    // Throws DecodingError when the document is not an object or "format" or "version" is not an
    // integer, BreakError for a format outside 1...1. Every part ("info", "schedule", "controls",
    // "local", "displays", "actions") that is absent or does not decode keeps its default; a part
    // that did not decode is logged and listed in partsFellBack. "format" and "version" are required.
    explicit Break(const JsonReader& reader);
    ~Break() override;

    // A break document as stored or sent (the same as AbstractJSON::decode<Break>).
    static std::shared_ptr<Break> decodeDocument(const QByteArray& bytes);
    // The same with the actions read plain (Action::Box::Variant::plain): the base keys only, for the
    // break helper, which shows actions but never runs them.
    static std::shared_ptr<Break> decodeDocumentWithPlainActions(const QByteArray& bytes);

    // "format" 1, "version" 1 and the six parts.
    void encode(QJsonObject& object) const override;
    // "Break: Info: ... Local: ShortcutInfo: is empty [Display 0: ...] [...]"
    QString description() const;

    // The name of the break's package folder: the info name without leading white space, with "/"
    // and ":" replaced by "-". Made one safe file name as well: control characters become "-", so do
    // leading full stops (a hidden folder would not be loaded again), and it is cut to fit the file
    // name limit together with the package extension.
    QString name() const;
    // The package name for an info name; `truncated` tells whether it had to be cut to fit.
    static QString packageName(const QString& infoName, bool* truncated = nullptr);
    static inline const QString packageExtension = QStringLiteral("lumivexbreak");

    // ---- Fields ----
    qint64 loadedFormat() const { return loadedFormat_; }
    void setLoadedFormat(qint64 value) { setAndNotify(loadedFormat_, value, QStringLiteral("loadedFormat")); }
    // 0 for a break that was never decoded.
    qint64 loadedVersion() const { return loadedVersion_; }
    void setLoadedVersion(qint64 value) { setAndNotify(loadedVersion_, value, QStringLiteral("loadedVersion")); }
    // The package name under which the store last loaded or saved the break; empty before that.
    const QString& lastSavedName() const { return lastSavedName_; }
    void setLastSavedName(QString value) {
        setAndNotify(lastSavedName_, std::move(value), QStringLiteral("lastSavedName"));
    }

    const std::shared_ptr<State>& state() const { return state_; }
    void setState(std::shared_ptr<State> state);
    const std::shared_ptr<Info>& info() const { return info_; }
    void setInfo(std::shared_ptr<Info> info);
    const std::shared_ptr<Schedule>& schedule() const { return schedule_; }
    void setSchedule(std::shared_ptr<Schedule> schedule);
    const std::shared_ptr<Controls>& controls() const { return controls_; }
    void setControls(std::shared_ptr<Controls> controls);
    const std::shared_ptr<Local>& local() const { return local_; }
    void setLocal(std::shared_ptr<Local> local);
    const DisplayList& displays() const { return displays_; }
    void setDisplays(DisplayList displays);

    const ActionList& actions() const { return actions_; }
    void setActions(ActionList actions);
    void addAction(std::shared_ptr<Action> action);
    // The actions still to run in the current break.
    const ActionList& remainingActions() const { return remainingActions_; }
    void setRemainingActions(ActionList actions);
    // Identifies the current series of script actions of this break.
    const QUuid& scriptActionSessionIdentifier() const { return scriptActionSessionIdentifier_; }
    void setScriptActionSessionIdentifier(QUuid value) {
        setAndNotify(scriptActionSessionIdentifier_, value, QStringLiteral("scriptActionSessionIdentifier"));
    }

    // ---- Displays and screens ----

    // The display of a screen: by identifier when one is given, else by number among the displays
    // that have no identifier (a display with another identifier is never matched by number when an
    // identifier is given). None when no display belongs to the screen.
    std::shared_ptr<Display> display(qint64 forScreenID, const std::optional<QString>& screenUUID) const;
    // Matches the display list to the connected screens (each described by Display::screenInfo) and
    // the main screen's number; the older two-display form is converted on the way. Displays of
    // screens that are not connected stay. Whether anything changed.
    bool updateDisplays(const std::vector<ScreenInfo>& forScreens, std::optional<qint64> mainScreenID);

    // ---- Operations ----

    // Seconds from one break to the next: a drawn random frequency, the gap to the next calendar
    // event, or the schedule's frequency.
    double frequencyTimeInterval() const;
    // Seconds the break lasts: the session's own length, the schedule's duration, or the length of
    // the calendar event.
    double durationTimeInterval() const;
    // Follows calendar events: kind every with adjustment calendar.
    bool isCalendarBased() const;
    bool canPostpone() const;
    // Why canPostpone() is false, first reason first; none while a postpone is allowed.
    enum class PostponeRefusal { manualOnly, pendingDeletion, onceAlreadyRun, noPostponesLeft };
    std::optional<PostponeRefusal> postponeRefusal() const;
    // Postpones and skips left under their limits; 0 or below when a limit has been reached.
    qint64 postponesRemaining() const;
    qint64 skipsRemaining() const;
    // Whether a skip is allowed now (the only question is the skip limit).
    bool canSkip() const;
    // Today's counters in one line: "Micro break, postponed once (2 left this day), done twice today".
    QString countersString() const;
    // Takes every action with that identifier out of the remaining actions, and out of the identifiers
    // a break waiting for deletion still waits for.
    void removeRemainingAction(const Action& action);
    // A new script-action session, and the actions to run: all but the button actions.
    void resetRemainingActions();
    // A manual break is never due by itself, unless a session of another kind is under way.
    void clearManualDueDate();

    // ---- Reading back what could not be read ----

    // Action entries that could not be read (a kind this program does not know, no identifier),
    // kept as they were with the place each had in the list.
    struct UndecodedActions {
        QJsonArray entries;
        QList<qsizetype> positions;  // ascending, one per entry
    };
    // The "actions" entries that could not be read when the break was decoded. They are written
    // back unchanged in their places, so an action this program cannot read, say
    // one of a newer version, is never lost by a save.
    const QJsonArray& undecodedActions() const { return undecodedActions_.entries; }

    // The parts ("info", "schedule", ...) that fell back to their defaults when the break was
    // decoded. While any is listed the stored document still holds the user's values, so the store
    // keeps a copy of it before it first writes over it (keepOriginalAsBackup).
    const QStringList& partsFellBack() const { return partsFellBack_; }
    void noteFellBack(const QString& part) {
        if (!partsFellBack_.contains(part)) partsFellBack_.append(part);
    }
    // The parts read otherwise than stored because values were out of their range (each read as
    // the nearest allowed). The stored document is kept as a backup for these too.
    const QStringList& partsClamped() const { return partsClamped_; }
    // Key paths ("controls.postponeMinutes2", "actions[1].duration") of the values read as the
    // nearest allowed, and of those that could not be read (a text for a number, a choice this
    // program does not know) and took their defaults, each without touching its neighbours.
    const QStringList& valuesReadAsNearest() const { return valuesReadAsNearest_; }
    const QStringList& valuesReadAsDefaults() const { return valuesReadAsDefaults_; }
    // Whether the stored document holds anything the break was not read as.
    bool readOtherwiseThanStored() const {
        return !partsFellBack_.isEmpty() || !valuesReadAsNearest_.isEmpty() || !valuesReadAsDefaults_.isEmpty();
    }

    // Before the first overwrite of a document some part of which fell back or was clamped: copies the file at
    // `path` beside it as "<path>.backup" (numbered when that exists already) and forgets the
    // fallback. False when the copy could not be made; the caller must then not overwrite the file.
    bool keepOriginalAsBackup(const QString& path);
    // Copies the file at `path` beside it as "<path>.backup" (numbered when that exists already) and
    // logs why. A missing file needs no copy, nor does a symbolic link: the save keeps the link
    // itself aside, and what it points to is never copied in. What cannot be read (a FIFO, a
    // folder, a file far too large) is moved there instead. False when neither worked.
    static bool keepBackup(const QString& path, const QString& why);

protected:
    bool mayHaveChangedSince(quint64 stamp) const override;

private:
    Break(const JsonReader& reader, bool plainActions);
    static ActionList withoutButtonActions(const ActionList& actions);
    // Compares what was read with what the break writes, notes the values read otherwise and logs them.
    void noteValuesReadOtherwise(const JsonReader& reader);

    qint64 loadedFormat_ = currentFormat;
    qint64 loadedVersion_ = 0;
    QString lastSavedName_;
    std::shared_ptr<State> state_;
    std::shared_ptr<Info> info_;
    std::shared_ptr<Schedule> schedule_;
    std::shared_ptr<Controls> controls_;
    std::shared_ptr<Local> local_;
    DisplayList displays_;
    ActionList actions_;
    ActionList remainingActions_;
    QUuid scriptActionSessionIdentifier_;
    UndecodedActions undecodedActions_;
    QStringList partsFellBack_;
    QStringList partsClamped_;
    QStringList valuesReadAsNearest_;
    QStringList valuesReadAsDefaults_;
};

}  // namespace lumivex
