/*
 * Builds the log's entry kinds, reads them from JSON objects, and supplies the names, colours and
 * tooltips they are shown with. Each reader constructs an entry at the given time and then
 * replaces its range with the one rangeFromJSON takes from the object. Writing runs the other way:
 * the base class makes the object and a kind adds the fields its own reader looks for, while idle
 * and "Others" entries add none. A break carries its colour with it into the file, whereas an
 * application stores only its filename and looks its colour up on each call.
 */
#include "activity/ActivityEntries.h"

#include "activity/AppColorCache.h"
#include "core/ColorComponents.h"
#include "foundation/Color.h"
#include "model/break/Break.h"
#include "model/break/Info.h"

#include <QSet>

#include <algorithm>

namespace lumivex {

namespace {

// A missing key and a value of another type both give a null string, so callers need no error path
// and choose their own fallback.
QString stringValue(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

}  // namespace

QColor ActivityColors::gray() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f); }
QColor ActivityColors::lightGray() { return QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f); }
QColor ActivityColors::idle() { return QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1.0f); }

// ---- scheduler ----

SchedulerActivity::SchedulerActivity(SchedulerActivityKind kind, Date now)
    : ActivityEntry({now, 0}), kind_(kind) {}

SchedulerActivity SchedulerActivity::fromJSON(const QJsonObject& json, Date now) {
    const auto kind = SchedulerActivityKinds::fromRawValue(stringValue(json, "kind"));
    // An unknown or missing kind becomes launch, and json() then writes it back as launch.
    SchedulerActivity entry(kind.value_or(SchedulerActivityKind::launch), now);
    entry.setDateRange(rangeFromJSON(json, now));
    return entry;
}

QString SchedulerActivity::name() const { return SchedulerActivityKinds::name(kind_); }

QColor SchedulerActivity::color() const { return ActivityColors::gray(); }

QJsonObject SchedulerActivity::json() const {
    QJsonObject object = ActivityEntry::json();
    object.insert(QStringLiteral("kind"), SchedulerActivityKinds::rawValue(kind_));
    return object;
}

// ---- idle ----

IdleActivity::IdleActivity(Date now) : ActivityEntry({now, 0}), name_(QStringLiteral("Natural breaks")) {}

// The name isn't read: the constructor sets the same one for every idle entry.
IdleActivity IdleActivity::fromJSON(const QJsonObject& json, Date now) {
    IdleActivity entry(now);
    entry.setDateRange(rangeFromJSON(json, now));
    return entry;
}

QColor IdleActivity::color() const { return ActivityColors::idle(); }

QString IdleActivity::displayName() const { return name_.isEmpty() ? QStringLiteral("None") : name_; }

// ---- break ----

BreakActivity::BreakActivity(QString identifier, QString name, QColor color, Date now)
    : ActivityEntry({now, 0}), name_(std::move(name)), color_(color), identifier_(std::move(identifier)) {}

// A delegating constructor can't initialise members as well, so an invalid colour is passed first
// and replaced in the body.
BreakActivity::BreakActivity(const Break& breakModel, Date now)
    : BreakActivity(breakModel.info()->identifier(), breakModel.info()->name(), QColor(), now) {
    // The label is stored unclamped; a colour can only hold what lies in range.
    color_ = ColorComponentsBridge(breakModel.info()->label()).color();
}

BreakActivity BreakActivity::fromJSON(const QJsonObject& json, Date now) {
    zarvo::Color color(0.0, 0.0, 0.0, 1.0);
    color.setHexString(stringValue(json, "color"));
    BreakActivity entry(stringValue(json, "identifier"), stringValue(json, "name"), color.ns(), now);
    entry.setDateRange(rangeFromJSON(json, now));
    return entry;
}

QJsonObject BreakActivity::json() const {
    QJsonObject object = ActivityEntry::json();
    object.insert(QStringLiteral("identifier"), identifier_);
    object.insert(QStringLiteral("name"), name_);
    object.insert(QStringLiteral("color"), zarvo::Color(color_).hexString());
    return object;
}

QString BreakActivity::displayName() const {
    return name_.isEmpty() ? QStringLiteral("Unknown break") : name_ + QStringLiteral(" break");
}

// ---- application ----

AppActivity::AppActivity(QString name, QString filename, Date now)
    : ActivityEntry({now, 0}), name_(std::move(name)), filename_(std::move(filename)) {}

AppActivity AppActivity::fromJSON(const QJsonObject& json, Date now) {
    const QString name = stringValue(json, "name");
    const QJsonValue filename = json.value(QStringLiteral("filename"));
    // Without a stored filename one is derived, "Editor" giving "Editor.app". It matters beyond
    // display, since color() looks the application up by it. A stored empty string is kept as it
    // is.
    AppActivity entry(name, filename.isString() ? filename.toString() : name + QStringLiteral(".app"), now);
    entry.setDateRange(rangeFromJSON(json, now));
    return entry;
}

QColor AppActivity::color() const { return AppColorCache::shared()->color(filename_); }

QJsonObject AppActivity::json() const {
    QJsonObject object = ActivityEntry::json();
    object.insert(QStringLiteral("name"), name_);
    object.insert(QStringLiteral("filename"), filename_);
    return object;
}

QString AppActivity::displayName() const { return name_.isEmpty() ? QStringLiteral("Working") : name_; }

// ---- others ----

MinorAppActivity::MinorAppActivity(std::vector<AppActivity> apps, Date now)
    : ActivityEntry({apps.empty() ? now : apps.front().dateRange().start, 0}), apps_(std::move(apps)) {
    // The duration is the sum of the applications' own times, not the distance from first to last:
    // 30 s at 9:00 and 20 s at 9:05 give a start of 9:00 and 50 s. The start was taken from the
    // list in the base initialiser, which runs before the list is moved into apps_.
    double duration = 0;
    for (const AppActivity& app : apps_) {
        duration += app.dateRange().duration;
        spanAlso(app.span());
    }
    setDateRange({dateRange().start, duration});
    setCount(static_cast<qint64>(apps_.size()));
}

MinorAppActivity MinorAppActivity::fromJSON(const QJsonObject& json, Date now) {
    MinorAppActivity entry({}, now);
    entry.setDateRange(rangeFromJSON(json, now));
    // The constructor counted the empty list as 0; a stored entry stands for one.
    entry.setCount(1);
    return entry;
}

QColor MinorAppActivity::color() const { return ActivityColors::lightGray(); }

QString MinorAppActivity::tooltip() const {
    QStringList names;
    // Unnamed applications get their label before duplicates are removed, so several of them show
    // as a single "Working".
    for (const AppActivity& app : apps_) names << (app.name().isEmpty() ? QStringLiteral("Working") : app.name());
    names.removeDuplicates();
    // Plain code-point order, as the names are shown, not collated.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    // An entry read from a file has no applications, so its first line is empty.
    return names.join(QStringLiteral(", ")) + QLatin1Char('\n') + durationText() + QLatin1Char('\n') + timeText();
}

}  // namespace lumivex
