/*
 * Turns a stored break document into live objects and back, and answers scheduling and limit
 * questions about it. Decoding starts from a complete default break and replaces it part by part,
 * recording what could not be taken as stored. It then encodes the result and compares it with the
 * input to find values that were read differently. Those records drive keepOriginalAsBackup, which
 * the store has to call before its first overwrite, because a successful call clears them.
 * Run-time answers combine the schedule and controls with the counters, dates and session held in
 * the separate run state. Setters and updateDisplays report changes to observers.
 */
#include "model/break/Break.h"

#include "core/JsonKeyPaths.h"
#include "model/break/Action.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivex {
namespace {

// Stands in for the break's name in log lines, so the same label appears whichever break is being
// decoded.
const QString ownerLabel = QStringLiteral("a break");

// The longest file name the file systems take, in bytes.
constexpr qsizetype fileNameLimit = 255;

// Position matters: the same actions in another order count as different. Elements are
// dereferenced without a check, so both lists must hold no null pointers.
bool sameIdentifiers(const Break::ActionList& a, const Break::ActionList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(*a[i] == *b[i])) return false;
    return true;
}

void logFallBack(const QString& part, const QString& reason) {
    log::error(QStringLiteral("Unable to decode the %1 of %2, which fell back to its defaults: %3")
                   .arg(part, ownerLabel, reason));
}

// A part read field by field. Absent, it is the default quietly; anything but an object is the
// default and listed as fallen back.
template <typename Part>
std::shared_ptr<Part> decodePart(const JsonReader& reader, const QString& key, QStringList& fellBack) {
    // An absent key returns before anything is logged or listed, so a document that simply lacks a
    // part does not cause a backup.
    if (!reader.contains(key)) return std::make_shared<Part>();
    try {
        if (const auto object = reader.objectOr(key)) return std::make_shared<Part>(*object);
        logFallBack(key, QStringLiteral("%1 is not an object").arg(reader.pathOf(key)));
    } catch (const DecodingError& error) {
        logFallBack(key, error.message());
    }
    // Reached both when the value is not an object and when the part's own constructor threw a
    // DecodingError. Listing the key here is what later makes readOtherwiseThanStored() true.
    fellBack.append(key);
    return std::make_shared<Part>();
}

// The part a key path lies in: "schedule" of "schedule.kind", "actions" of "actions[2].stage".
QString partOf(const QString& path) {
    // Cuts at the first "." or "[", whichever comes first. A path with neither is already a part
    // name and is returned whole.
    const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[.\\[]")));
    return end < 0 ? path : path.left(end);
}

// Whether `path` is `under` or lies inside it ("a.b" and "a.b[1].c" are under "a.b").
bool isUnder(const QString& path, const QString& under) {
    // The character after the prefix has to be a separator, otherwise "a.bc" would count as lying
    // under "a.b". Equality is tested first, so when at() is reached the path is longer than the
    // prefix and the index is in range.
    return path == under ||
           (path.startsWith(under) && (path.at(under.size()) == QLatin1Char('.') || path.at(under.size()) == QLatin1Char('[')));
}

// The order carries meaning: when updateDisplays converts this form, the first entry is the model
// for one screen and the second the model for the other newly added ones.
Break::DisplayList defaultDisplays() {
    return {std::make_shared<Break::Display>(Break::Display::defaultTheme),
            std::make_shared<Break::Display>(Break::Display::blankTheme)};
}

// Works for displays and actions alike, as both are lists of pointers to something with a
// description(). An empty list gives "[]".
template <typename List>
QString listDescription(const List& list) {
    QStringList parts;
    for (const auto& element : list) parts.append(element->description());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The leading space lets callers append the result straight to a verb: "postponed" with 1 gives
// "postponed once", with 5 "postponed 5 times".
QString countPhrase(qint64 n) {
    if (n == 1) return QStringLiteral(" once");
    if (n == 2) return QStringLiteral(" twice");
    return QStringLiteral(" %1 times").arg(n);
}

// Anything below 1 reads as none left, which also covers the negative remainders that arise when a
// limit is lower than what was already used.
QString limitPhrase(qint64 remaining, Break::Controls::LimitKind kind) {
    const QString unit = Break::Controls::rawValue(kind);
    if (remaining < 1) return QStringLiteral(" (none left this %1)").arg(unit);
    return QStringLiteral(" (%1 left this %2)").arg(remaining).arg(unit);
}

// Picks the counter that covers the same period as the limit, so that an hourly limit is not
// measured against the whole day's count.
qint64 counterFor(Break::Controls::LimitKind kind, qint64 today, qint64 hour, qint64 perBreak) {
    switch (kind) {
    case Break::Controls::LimitKind::day: return today;
    case Break::Controls::LimitKind::hour: return hour;
    case Break::Controls::LimitKind::break_: return perBreak;
    }
    // Only a value outside the enumerators gets here; the day counter then serves as the fallback.
    return today;
}

// Limits minus counters, without wrapping around at the ends of the range.
qint64 difference(qint64 limit, qint64 used) {
    // The builtin returns true on overflow. Subtracting a negative count can only overflow upwards
    // and a positive one only downwards, so the sign of `used` picks the end to stop at: limit 0
    // with the smallest qint64 as `used` gives the largest qint64.
    qint64 result = 0;
    if (!__builtin_sub_overflow(limit, used, &result)) return result;
    return used < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

}  // namespace

// ---- BreakError ----

Break::BreakError::BreakError(Code code)
    : DecodingError(QString(), code == Code::tooOldFormat ? QStringLiteral("Break.BreakError.tooOldFormat")
                                                          : QStringLiteral("Break.BreakError.tooNewFormat")),
      code_(code) {}

// The constructor passes the qualified code name to DecodingError as its reason, so the reason
// doubles as the name.
QString Break::BreakError::name() const { return reason(); }

// ---- Document ----

Break::Break()
    : state_(std::make_shared<State>()),
      info_(std::make_shared<Info>()),
      schedule_(std::make_shared<Schedule>()),
      controls_(std::make_shared<Controls>()),
      local_(std::make_shared<Local>()),
      displays_(defaultDisplays()),
      scriptActionSessionIdentifier_(QUuid::createUuid()) {}

// Used for normal loading: actions are decoded as their concrete kinds rather than plain.
Break::Break(const JsonReader& reader) : Break(reader, false) {}

// Delegating to Break() first gives every part a default object, so any key that is skipped below
// leaves a usable part behind instead of a null pointer.
Break::Break(const JsonReader& reader, bool plainActions) : Break() {
    setLoadedFormat(reader.integer(QStringLiteral("format")));
    // The format is judged before any part is read. With both bounds at 1, a stored 0 throws
    // tooOldFormat and a 2 throws tooNewFormat.
    if (loadedFormat() < oldestFormat) throw BreakError(BreakError::Code::tooOldFormat);
    if (loadedFormat() > currentFormat) throw BreakError(BreakError::Code::tooNewFormat);
    setLoadedVersion(reader.integer(QStringLiteral("version")));

    // Each call may append its key to partsFellBack_, which has to be complete before
    // noteValuesReadOtherwise runs further down.
    setInfo(decodePart<Info>(reader, QStringLiteral("info"), partsFellBack_));
    setSchedule(decodePart<Schedule>(reader, QStringLiteral("schedule"), partsFellBack_));
    setControls(decodePart<Controls>(reader, QStringLiteral("controls"), partsFellBack_));
    setLocal(decodePart<Local>(reader, QStringLiteral("local"), partsFellBack_));

    const QString displaysKey = QStringLiteral("displays");
    if (reader.contains(displaysKey)) {
        const QJsonValue entries = reader.object().value(displaysKey);
        // A value of the wrong type keeps the two default displays. A valid but empty list, by
        // contrast, replaces them with no displays at all.
        if (!entries.isArray()) {
            logFallBack(displaysKey, QStringLiteral("%1 is not a list").arg(displaysKey));
            partsFellBack_.append(displaysKey);
        } else {
            // Entry by entry; one that is no object at all is left out.
            const QJsonArray array = entries.toArray();
            DisplayList displays;
            for (int i = 0; i < array.size(); ++i) {
                if (array.at(i).isObject())
                    displays.push_back(std::make_shared<Display>(reader.element(displaysKey, array, i)));
                else
                    reader.noteReadAsDefault(displaysKey + QStringLiteral("[%1]").arg(i));
            }
            setDisplays(std::move(displays));
        }
    }

    const QString actionsKey = QStringLiteral("actions");
    // The plain variant yields actions with only their base keys; the undecoded entries come back
    // separately so that encode() can put them back in place.
    auto list = Action::Box::decodeList(reader, actionsKey, ownerLabel,
                                        plainActions ? Action::Box::Variant::plain : Action::Box::Variant::kinds);
    setActions(std::move(list.actions));
    undecodedActions_ = std::move(list.undecoded);
    // Entries that did not decode are written back as they are; a value that is no list at all
    // cannot be, so the stored document is the only copy of it.
    if (reader.contains(actionsKey) && !reader.object().value(actionsKey).isArray()) partsFellBack_.append(actionsKey);

    // Has to follow all the setters above and the assignment of undecodedActions_, because it
    // calls encode() on this object and treats the output as what was understood.
    noteValuesReadOtherwise(reader);
    setScriptActionSessionIdentifier(QUuid::createUuid());
    // Remaining actions are not part of the document, so a freshly decoded break starts with its
    // full list, minus the button actions.
    setRemainingActions(withoutButtonActions(actions_));
}

Break::~Break() = default;

std::shared_ptr<Break> Break::decodeDocument(const QByteArray& bytes) { return AbstractJSON::decode<Break>(bytes); }

// Calls the private constructor directly, so it does not pass through AbstractJSON::decode. The
// saved bytes and the change flag are therefore set by hand.
std::shared_ptr<Break> Break::decodeDocumentWithPlainActions(const QByteArray& bytes) {
    std::shared_ptr<Break> document(new Break(JsonReader(parseObject(bytes)), true));
    document->setLastSavedJSON(bytes);
    document->setHaveSeenChanges(false);
    return document;
}

void Break::encode(QJsonObject& object) const {
    // Writes the current constants, not loadedFormat() or loadedVersion(), since the output is in
    // the current layout whatever was read.
    object.insert(QStringLiteral("format"), currentFormat);
    object.insert(QStringLiteral("version"), currentVersion);
    QJsonObject info;
    info_->encode(info);
    object.insert(QStringLiteral("info"), info);
    QJsonObject schedule;
    schedule_->encode(schedule);
    object.insert(QStringLiteral("schedule"), schedule);
    QJsonObject controls;
    controls_->encode(controls);
    object.insert(QStringLiteral("controls"), controls);
    QJsonObject local;
    local_->encode(local);
    object.insert(QStringLiteral("local"), local);
    QJsonArray displays;
    for (const auto& display : displays_) {
        QJsonObject entry;
        display->encode(entry);
        displays.append(entry);
    }
    object.insert(QStringLiteral("displays"), displays);
    object.insert(QStringLiteral("actions"), Action::Box::encodeList(actions_, undecodedActions_));
}

// Keep this in step with encode(): a part written there but left out here could change without
// being noticed. A stamp equal to the given one counts as unchanged.
bool Break::mayHaveChangedSince(quint64 stamp) const {
    // What encode() writes; the run state is a document of its own.
    quint64 latest = std::max({changeStamp(), info_->changeStamp(), schedule_->contentStamp(),
                               controls_->contentStamp(), local_->contentStamp()});
    for (const auto& display : displays_) latest = std::max(latest, display->changeStamp());
    for (const auto& action : actions_) latest = std::max(latest, action->contentStamp());
    return latest > stamp;
}

// Of the local part only the start shortcut is shown, and the run state does not appear.
QString Break::description() const {
    return QStringLiteral("Break: %1 %2 %3 Local: %4 %5 %6")
        .arg(info_->description(), schedule_->description(), controls_->description(),
             local_->startShortcut()->description(), listDescription(displays_), listDescription(actions_));
}

QString Break::name() const { return packageName(info_->name()); }

// Steps build on each other: "  .a/b" loses its white space, becomes ".a-b" and then "-a-b". White
// space has to go first, or a full stop behind it would not be seen as leading.
QString Break::packageName(const QString& infoName, bool* truncated) {
    qsizetype start = 0;
    while (start < infoName.size() && infoName.at(start).isSpace()) ++start;
    QString result = infoName.mid(start);
    for (QChar& c : result)
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    // Replaces the whole run of leading full stops, so "..x" becomes "--x", and stops at the first
    // other character; later full stops stay.
    for (QChar& c : result) {
        if (c != QLatin1Char('.')) break;
        c = QLatin1Char('-');
    }
    if (truncated) *truncated = false;
    // The limit is in bytes, so the UTF-8 size is measured rather than the number of QChars. The
    // separating full stop and the 12-byte extension leave 242 bytes for the name: 242 ASCII
    // letters, or 121 that take two bytes each.
    while (!result.isEmpty() && result.toUtf8().size() + 1 + packageExtension.size() > fileNameLimit) {
        if (truncated) *truncated = true;
        result.chop(1);
        // A character outside the basic plane takes two QChars. If the chop removed its low half,
        // the high half left at the end goes too, so the name does not end in half a character.
        if (!result.isEmpty() && result.back().isHighSurrogate()) result.chop(1);
    }
    // Covers an empty info name and one made only of white space.
    return result.isEmpty() ? QStringLiteral("Untitled") : result;
}

// ---- Fields ----

void Break::setState(std::shared_ptr<State> state) { setAndNotify(state_, std::move(state), QStringLiteral("state")); }
void Break::setInfo(std::shared_ptr<Info> info) { setAndNotify(info_, std::move(info), QStringLiteral("info")); }

void Break::setSchedule(std::shared_ptr<Schedule> schedule) {
    setAndNotify(schedule_, std::move(schedule), QStringLiteral("schedule"));
}

void Break::setControls(std::shared_ptr<Controls> controls) {
    setAndNotify(controls_, std::move(controls), QStringLiteral("controls"));
}

void Break::setLocal(std::shared_ptr<Local> local) { setAndNotify(local_, std::move(local), QStringLiteral("local")); }

// No comparison is made, so assigning an identical list still notifies.
void Break::setDisplays(DisplayList displays) {
    displays_ = std::move(displays);
    notifyChanged(QStringLiteral("displays"));
}

void Break::setActions(ActionList actions) {
    // Lists with the same actions in the same order count as unchanged.
    const bool same = sameIdentifiers(actions_, actions);
    // Stored even when the identifiers match, because the new list may hold other objects with the
    // same identifiers. Observers are not told in that case.
    actions_ = std::move(actions);
    if (!same) notifyChanged(QStringLiteral("actions"));
}

// Leaves the remaining actions alone: an action added during a break joins them only at the next
// resetRemainingActions().
void Break::addAction(std::shared_ptr<Action> action) {
    actions_.push_back(std::move(action));
    notifyChanged(QStringLiteral("actions"));
}

// Follows the rule of setActions: the list is replaced in any case, and observers hear of it only
// when identifiers or their order differ.
void Break::setRemainingActions(ActionList actions) {
    const bool same = sameIdentifiers(remainingActions_, actions);
    remainingActions_ = std::move(actions);
    if (!same) notifyChanged(QStringLiteral("remainingActions"));
}

// The result shares the Action objects with the input and keeps their order; only the list is new.
Break::ActionList Break::withoutButtonActions(const ActionList& actions) {
    ActionList result;
    for (const auto& action : actions)
        if (action->stage() != Action::Stage::whenButtonClicked) result.push_back(action);
    return result;
}

// ---- Displays and screens ----

std::shared_ptr<Break::Display> Break::display(qint64 forScreenID, const std::optional<QString>& screenUUID) const {
    // The identifier is tried over the whole list before any number, so a display whose screen got
    // a new number is still found by its identifier.
    if (screenUUID)
        for (const auto& display : displays_)
            if (display->screenUUID() == screenUUID) return display;
    // Falls back to the number. A screen numbered 5 with identifier "A" does not match a display
    // numbered 5 with identifier "B", but does match one without an identifier. If the caller
    // gives no identifier, the number alone decides.
    for (const auto& display : displays_)
        if (display->screenID() == forScreenID && (!display->screenUUID() || !screenUUID)) return display;
    return nullptr;
}

bool Break::updateDisplays(const std::vector<ScreenInfo>& forScreens, std::optional<qint64> mainScreenID) {
    // With no screens there is nothing to match or convert to, so the list, older form included,
    // stays as it is.
    if (forScreens.empty()) return false;

    // A number below 1 names no real screen, and a single such display marks the whole list as the
    // older form.
    bool olderForm = false;
    for (const auto& display : displays_)
        if (display->screenID() < 1) olderForm = true;
    // Held separately because the conversion below takes these entries out of the list, while
    // their settings are still needed for the new displays.
    const std::shared_ptr<Display> first = displays_.size() > 0 ? displays_[0] : nullptr;
    const std::shared_ptr<Display> second = displays_.size() > 1 ? displays_[1] : nullptr;

    // The screen that takes over the settings of the first display.
    qint64 takeover = mainScreenID.value_or(forScreens.front().screenID);
    // The first display was meant for an inactive screen, so its settings go to the first screen
    // that is not the main one. With main screen 1 and another screen 2, the takeover is 2; if
    // only the main screen is connected, it is 1.
    if (first && first->screenID() == Display::inactiveScreen) {
        if (mainScreenID) {
            takeover = *mainScreenID;
            for (const auto& screen : forScreens)
                if (screen.screenID != *mainScreenID) {
                    takeover = screen.screenID;
                    break;
                }
        } else {
            takeover = forScreens.front().screenID;
        }
    } else if (first && first->screenID() > 0) {
        // The first display already belongs to a real screen and remains the model for that
        // number.
        takeover = first->screenID();
    }

    bool changed = false;
    // Keeps only displays with a real screen number. The second entry is not carried over itself;
    // it lives on as a model for new displays. The first stays if it has a real number that no
    // kept display shares.
    if (olderForm) {
        DisplayList kept;
        for (std::size_t i = 2; i < displays_.size(); ++i)
            if (displays_[i]->screenID() > 0) kept.push_back(displays_[i]);
        if (first && first->screenID() > 0 &&
            std::none_of(kept.begin(), kept.end(), [&](const auto& d) { return d->screenID() == first->screenID(); }))
            kept.insert(kept.begin(), first);
        setDisplays(std::move(kept));
        changed = true;
    }

    for (const auto& screen : forScreens) {
        if (const auto found = display(screen.screenID, screen.uuid)) {
            // A screen that reports no identifier must not erase the one already known for its
            // display.
            const std::optional<QString> keep = screen.uuid ? screen.uuid : found->screenUUID();
            if (found->screenID() != screen.screenID || found->screenUUID() != keep) {
                found->setScreenID(screen.screenID);
                found->setScreenUUID(keep);
                changed = true;
            }
            if (!found->screenName() || found->screenName() != screen.name) {
                found->setScreenName(screen.name);
                changed = true;
            }
            continue;
        }
        // Nothing matched, so the screen gets a display of its own, with default settings unless
        // the older form supplies some.
        auto created = std::make_shared<Display>();
        created->setScreenID(screen.screenID);
        created->setScreenName(screen.name);
        created->setScreenUUID(screen.uuid);
        if (olderForm) {
            // Either model is null when the older list had fewer than two entries; the new display
            // then keeps its defaults.
            if (const auto& model = screen.screenID == takeover ? first : second) {
                created->setBackground(model->background());
                created->setEffect(model->effect());
                created->setUsage(model->usage());
                created->setRotationStartCount(model->rotationStartCount());
                created->updateThemeNames(model->allThemeNames());
            }
        }
        // Goes through setDisplays so that observers are told, and so that display() already sees
        // the new entry when the next screen is looked up.
        DisplayList displays = displays_;
        displays.push_back(std::move(created));
        setDisplays(std::move(displays));
        changed = true;
    }
    return changed;
}

// ---- Operations ----

bool Break::isCalendarBased() const {
    return schedule_->kind() == Schedule::Kind::every && schedule_->adjustment() == Schedule::Adjustment::calendar;
}

// A drawn frequency counts only for a random schedule and only when finite and above 0; otherwise
// the schedule's own interval is used.
double Break::frequencyTimeInterval() const {
    const auto& random = state_->randomFrequency();
    if (schedule_->kind() == Schedule::Kind::randomly && random && std::isfinite(*random) && *random > 0)
        return *random;
    // Measures from the current due date to the start of the following event, so both dates in the
    // run state have to be up to date.
    if (isCalendarBased()) return state_->dates()->nextEventStart.timeIntervalSince(state_->dates()->nextDue);
    return schedule_->frequencyInterval()->timeInterval();
}

double Break::durationTimeInterval() const {
    // A session's own length wins over everything else, calendar events included.
    if (const auto& session = state_->sessionDuration()) return *session;
    if (!isCalendarBased()) return schedule_->durationInterval()->timeInterval();
    const auto& dates = *state_->dates();
    // A distant-future end means no real end is set; 0 is returned instead of an enormous length.
    if (dates.nextEnd.isDistantFuture()) return 0;
    return dates.nextEnd.timeIntervalSince(dates.nextDue);
}

// With a limit of 3 a day and 1 postpone today the result is 2; lowering the limit to 0 afterwards
// gives -1. Callers therefore compare with 0 and do not test for equality. The limit is computed
// even when it is switched off.
qint64 Break::postponesRemaining() const {
    const auto& c = *state_->counts();
    return difference(controls_->postponeLimit(),
                      counterFor(controls_->postponeLimitKind(), c.todayPostpone, c.hourPostpone, c.breakPostpone));
}

qint64 Break::skipsRemaining() const {
    const auto& c = *state_->counts();
    return difference(controls_->skipLimit(), counterFor(controls_->skipLimitKind(), c.todaySkip, c.hourSkip, c.breakSkip));
}

bool Break::canPostpone() const { return !postponeRefusal(); }

std::optional<Break::PostponeRefusal> Break::postponeRefusal() const {
    const auto& sessionKind = state_->sessionKind();
    // A running session's kind overrides the schedule's, so a manual session of a regular break is
    // refused as manual, and a regular session of a manual break is not.
    const Schedule::Kind kind = sessionKind.value_or(schedule_->kind());
    if (kind == Schedule::Kind::manually) return PostponeRefusal::manualOnly;
    if (state_->pendingDeletion()) return PostponeRefusal::pendingDeletion;
    // Since `kind` is once here, the last test holds only when there is no session kind. A
    // one-time break that is currently in its session can thus still be postponed although it is
    // marked as consumed.
    if (kind == Schedule::Kind::once && state_->onceConsumed() && sessionKind != Schedule::Kind::once)
        return PostponeRefusal::onceAlreadyRun;
    // The count matters only while the limit is switched on, and it may be negative, hence "<= 0".
    if (controls_->limitPostpone() && postponesRemaining() <= 0) return PostponeRefusal::noPostponesLeft;
    return std::nullopt;
}

bool Break::canSkip() const {
    if (!controls_->limitSkip()) return true;
    return skipsRemaining() > 0;
}

QString Break::countersString() const {
    const QString& name = info_->name();
    const auto& c = *state_->counts();
    const qint64 started = c.todayStart, postponed = c.todayPostpone, skipped = c.todaySkip, done = c.todayDone;
    const qint64 postponesLeft = postponesRemaining();
    const qint64 skipsLeft = skipsRemaining();

    // The special wording needs exactly one start and nothing else; one start and one postpone
    // falls through to the list of phrases below.
    if (started == 1 && postponed == 0 && skipped == 0 && done == 0)
        return QStringLiteral("First %1 break today").arg(name);
    // Decided by the start count alone, even if postpones or skips were counted today.
    if (started == 0) return QStringLiteral("No %1 breaks yet today").arg(name);

    // The name is the first phrase, so with several starts and no other counts the line is just
    // "Micro break today".
    QStringList phrases{name + QStringLiteral(" break")};
    if (postponed > 0) {
        QString phrase = QStringLiteral("postponed") + countPhrase(postponed);
        // The two numbers can cover different periods: "postponed twice (1 left this hour)" counts
        // today's postpones but the remainder of an hourly limit.
        if (controls_->limitPostpone()) phrase += limitPhrase(postponesLeft, controls_->postponeLimitKind());
        phrases.append(phrase);
    }
    if (skipped > 0) {
        QString phrase = QStringLiteral("skipped") + countPhrase(skipped);
        if (controls_->limitSkip()) phrase += limitPhrase(skipsLeft, controls_->skipLimitKind());
        phrases.append(phrase);
    }
    if (done > 0) phrases.append(QStringLiteral("done") + countPhrase(done));
    return phrases.join(QStringLiteral(", ")) + QStringLiteral(" today");
}

void Break::removeRemainingAction(const Action& action) {
    ActionList remaining;
    for (const auto& candidate : remainingActions_)
        if (!(*candidate == action)) remaining.push_back(candidate);
    // Removing an action that is not in the list leaves the same identifiers, so no notification
    // follows.
    setRemainingActions(std::move(remaining));

    if (state_->pendingDeletion() && state_->pendingDeletionActionIdentifiers()) {
        // Edits a copy and hands it back through the setter, so the state learns of the change.
        // Without a pending deletion, or without a list to wait for, the state is left untouched.
        QStringList identifiers = *state_->pendingDeletionActionIdentifiers();
        identifiers.removeAll(action.identifier());
        state_->setPendingDeletionActionIdentifiers(std::move(identifiers));
    }
}

void Break::resetRemainingActions() {
    // Set before the list, so that an observer told of the new remaining actions already finds the
    // new session identifier.
    setScriptActionSessionIdentifier(QUuid::createUuid());
    setRemainingActions(withoutButtonActions(actions_));
}

// Any session kind held in the state blocks this. Without one, the due date moves to the distant
// future, where it does not come due.
void Break::clearManualDueDate() {
    if (schedule_->kind() == Schedule::Kind::manually && !state_->sessionKind())
        state_->dates()->nextDue = Date::distantFuture();
}

// ---- Reading back what could not be read ----

void Break::noteValuesReadOtherwise(const JsonReader& reader) {
    // What the break writes now, against what the file held: every value that differs was read
    // otherwise. Those the readers noted could not be read and took their defaults; the others were
    // brought within their ranges (or to a whole number). Keys the file lacked are no loss, and keys
    // this version does not know are the store's to tell.
    QJsonObject stored = reader.object();
    QJsonObject written;
    encode(written);
    // encode() writes constants for these two, so a stored version of 3 would otherwise be
    // reported as a value out of range.
    for (const QString& key : {QStringLiteral("format"), QStringLiteral("version")}) {
        stored.remove(key);
        written.remove(key);
    }
    // These parts are already listed whole; comparing their defaults with the stored contents
    // would report their values a second time.
    for (const QString& part : partsFellBack_) stored.remove(part);
    const QStringList unknown = droppedKeyPaths(stored, written, false);
    const QStringList noted = reader.readAsDefault();
    // This pass also finds keys whose values differ, unlike the one above, so unknown keys are
    // taken out again here.
    for (const QString& path : droppedKeyPaths(stored, written, true)) {
        if (unknown.contains(path)) continue;
        // Checked in both directions because either path may be the deeper one: a noted
        // "actions[1]" explains a difference at "actions[1].duration", and the reverse. Whatever
        // no note explains was brought to the nearest allowed value.
        const bool unread = std::any_of(noted.begin(), noted.end(), [&](const QString& n) {
            return isUnder(path, n) || isUnder(n, path);
        });
        if (!unread) valuesReadAsNearest_.append(path);
    }
    for (const QString& path : noted)
        if (!partsFellBack_.contains(partOf(path))) valuesReadAsDefaults_.append(path);

    // Gathers the distinct parts so that each gets at most one line per kind of problem.
    // "controls.postponeMinutes2" and another path in the controls are logged together under
    // "controls".
    QStringList parts;
    for (const QString& path : valuesReadAsNearest_ + valuesReadAsDefaults_)
        if (!parts.contains(partOf(path))) parts.append(partOf(path));
    const QString comma = QStringLiteral(", ");
    for (const QString& part : parts) {
        const auto inPart = [&](const QStringList& paths) {
            QStringList result;
            for (const QString& path : paths)
                if (partOf(path) == part) result.append(path);
            return result;
        };
        const QStringList nearest = inPart(valuesReadAsNearest_);
        const QStringList defaults = inPart(valuesReadAsDefaults_);
        if (!nearest.isEmpty()) {
            log::line(QStringLiteral("The %1 of %2 held values out of range, read as the nearest ones allowed: %3")
                          .arg(part, ownerLabel, nearest.join(comma)));
            // The part names are distinct in this loop, so none is added twice.
            partsClamped_.append(part);
        }
        if (!defaults.isEmpty())
            log::line(QStringLiteral("The %1 of %2 held values that could not be read, read as their defaults: %3")
                          .arg(part, ownerLabel, defaults.join(comma)));
    }
}

// With nothing recorded, it succeeds at once without touching the disk, so later saves cost no
// further copies.
bool Break::keepOriginalAsBackup(const QString& path) {
    if (!readOtherwiseThanStored()) return true;
    const QString both = QStringLiteral(" and ");
    QStringList why;
    if (!partsFellBack_.isEmpty()) why << QStringLiteral("its %1 fell back to defaults").arg(partsFellBack_.join(both));
    if (!valuesReadAsNearest_.isEmpty())
        why << QStringLiteral("its %1 held values out of range, read as the nearest ones allowed")
                   .arg(partsClamped_.join(both));
    if (!valuesReadAsDefaults_.isEmpty())
        why << QStringLiteral("its values %1 could not be read and took their defaults")
                   .arg(valuesReadAsDefaults_.join(QStringLiteral(", ")));
    // On failure the records stay, so the next attempt to save tries the backup again.
    if (!keepBackup(path, why.join(QStringLiteral("; ")))) return false;
    // From here on the backup holds the stored values, so the next save must not make another one.
    partsFellBack_.clear();
    partsClamped_.clear();
    valuesReadAsNearest_.clear();
    valuesReadAsDefaults_.clear();
    return true;
}

bool Break::keepBackup(const QString& path, const QString& why) {
    if (!QFileInfo::exists(path) || AtomicFile::isSymLink(path)) return true;
    QString backup = path + QStringLiteral(".backup");
    // Finds a free name, so earlier backups are kept: ".backup", then ".backup-2", ".backup-3" and
    // so on.
    for (int n = 2; AtomicFile::entryExists(backup); ++n) backup = path + QStringLiteral(".backup-%1").arg(n);
    // What cannot be read (a FIFO, a device, a folder, a file far too large or not ours to read)
    // cannot be copied: it is moved aside whole instead, so the save can go on.
    QString unreadable;
    if (!Files::readAll(path, &unreadable)) {
        // After a successful move nothing is left at the path, unlike the copy below, which leaves
        // the original in place.
        if (!QFile::rename(path, backup)) {
            log::error(QStringLiteral("Unable to move %1 aside before overwriting it").arg(path));
            return false;
        }
        log::line(QStringLiteral("Moved %1 aside as %2: %3").arg(path, QFileInfo(backup).fileName(), why));
        return true;
    }
    // copy() gives a value that tests true on failure, so this branch is the error case.
    if (AtomicFile::copy(path, backup)) {
        log::error(QStringLiteral("Unable to keep a backup of %1 before overwriting it").arg(path));
        return false;
    }
    log::line(QStringLiteral("Kept the original of %1 as %2: %3").arg(path, QFileInfo(backup).fileName(), why));
    return true;
}

}  // namespace lumivex
