/*
 * Decides when a weekly report is due and assembles it from the user defaults, the statistics, the
 * configured breaks and the theme folders. The last report date, or else the install date, sets
 * both the due time and the period covered. Preparing a report only reads: it neither resets the
 * message counters nor moves the last report date. Break outcomes are summed over the window first
 * and then attached to each break's configuration, whose themes are reduced to names or types that
 * may be shared.
 */
#include "analytics/WeeklyReportBuilder.h"

#include "analytics/MessageCounters.h"
#include "analytics/TextLimits.h"
#include "core/Interval.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/Files.h"
#include "themes/ThemeInfo.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace lumivex {

namespace {

constexpr double reportInterval = 604800.0;
// With today included this makes 45 days, the same as the upper bound in analyticsPeriodDays.
constexpr int windowDaysBefore = 44;
constexpr std::size_t displayLimit = 32;
constexpr int themeNameLimit = 128;
constexpr int identifierLimit = 80;
constexpr int displayNameLimit = 100;

AnalyticsOutcomes outcomesOf(const StatsBreak& record) {
    return {record.started, record.postponed, record.skipped, record.done, record.duration};
}

// Keeps letters and digits of any script, and combining marks too, so that accents in decomposed
// text are not turned into hyphens.
bool isKeptIdentifierScalar(char32_t scalar) {
    if (scalar == U'.' || scalar == U'_' || scalar == U'-') return true;
    if (QChar::isLetterOrNumber(scalar)) return true;
    switch (QChar::category(scalar)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

}  // namespace

QString analyticsEditionWord(int edition) {
    if (edition == 1) return QStringLiteral("setapp");
    if (edition == 2) return QStringLiteral("direct");
    return QStringLiteral("appStore");
}

WeeklyReportBuilder::WeeklyReportBuilder(Sources sources) : sources_(std::move(sources)) {}

std::optional<Date> WeeklyReportBuilder::referenceDate() const {
    if (auto last = sources_.defaults->dateForKey(lastWeeklyDateKey)) return last;
    return sources_.defaults->dateForKey(statsInstallDateKey);
}

bool WeeklyReportBuilder::isWeeklyReportDue() const {
    const std::optional<Date> reference = referenceDate();
    // With neither date stored there is nothing to measure from, so no report is due.
    if (!reference) return false;
    // Exactly seven days is already due.
    return sources_.clock->now().timeIntervalSinceReferenceDate() - reference->timeIntervalSinceReferenceDate() >=
           reportInterval;
}

// Counts calendar days, not spans of 24 hours: Monday 23:00 to the next Monday 01:00 is 7. The
// same day, or a start in the future, gives 1, and dates the calendar cannot express give 7.
qint64 WeeklyReportBuilder::analyticsPeriodDays(Date now, Date start, const CalendarContext& calendar) {
    const QDate from = calendar.day(start);
    const QDate to = calendar.day(now);
    if (!from.isValid() || !to.isValid()) return 7;
    return std::clamp<qint64>(from.daysTo(to), 1, 45);
}

AnalyticsWeeklyReport WeeklyReportBuilder::prepareWeeklyReport(const std::vector<AnalyticsPerformanceDay>& performance) const {
    const CalendarContext calendar = CalendarContext::current();
    const Date now = sources_.clock->now();
    // Without a reference date the period is taken as the last seven days.
    const Date periodStart = referenceDate().value_or(Date(now.timeIntervalSinceReferenceDate() - reportInterval));

    const Date today = calendar.startOfDay(now);
    const Date earliest = calendar.date(calendar.day(today).addDays(-windowDaysBefore), QTime(0, 0)).value_or(today);
    // The later of the two bounds wins, so a long gap between reports does not reach back beyond
    // the 45-day window.
    const Date windowStart = std::max(earliest, periodStart);

    AnalyticsWeeklyReport report;
    report.periodDays = analyticsPeriodDays(now, periodStart, calendar);
    report.breaks = makeAnalyticsBreaks(windowStart);
    report.reportID = sources_.uuids->make().toString(QUuid::WithoutBraces).toUpper();
    report.preparedAt = now;
    report.environment = makeAnalyticsEnvironment();
    const MessageCounterMap counters = loadMessageCounters(*sources_.defaults);
    report.messages.assign(counters.begin(), counters.end());
    // By scalar values of the composed form, not by locale or by UTF-16 units.
    std::sort(report.messages.begin(), report.messages.end(), [](const AnalyticsMessage& a, const AnalyticsMessage& b) {
        const QList<uint> left = a.id.normalized(QString::NormalizationForm_C).toUcs4();
        const QList<uint> right = b.id.normalized(QString::NormalizationForm_C).toUcs4();
        if (left != right) return left < right;
        // Compares numbers, so revision 2 comes before 10; the text keys of the map have them the
        // other way round.
        return a.revision < b.revision;
    });
    report.performance = performance;
    return report;
}

AnalyticsBreaks WeeklyReportBuilder::makeAnalyticsBreaks(Date windowStart) const {
    const std::vector<std::shared_ptr<Break>> breaks = sources_.breaks ? sources_.breaks() : std::vector<std::shared_ptr<Break>>{};
    QSet<QString> identifiers;
    // Collected before the statistics are read, because the loop below needs the full set to tell
    // which records belong to no configured break.
    for (const auto& breakModel : breaks) identifiers.insert(breakModel->info()->identifier());

    AnalyticsBreaks section;
    QHash<QString, AnalyticsOutcomes> perBreak;
    // Statistics are kept by day, so the day in which the window starts counts as a whole.
    const Date firstDay = CalendarContext::current().startOfDay(windowStart);
    const StatsDayList days = sources_.statisticsDays ? sources_.statisticsDays() : StatsDayList{};
    for (const StatsDayPtr& day : days) {
        if (day->date() < firstDay) continue;
        AnalyticsOutcomes dayTotals;
        for (auto it = day->breaks().begin(); it != day->breaks().end(); ++it) {
            const AnalyticsOutcomes counters = outcomesOf(it.value());
            perBreak[it.key()] += counters;
            dayTotals += counters;
            section.outcomes += counters;
            // These counters are in the section's total as well; the unmatched figure is a part of
            // it, not an addition to it.
            if (!identifiers.contains(it.key())) section.unmatchedOutcomes += counters;
        }
        // A day is judged on the sum of its breaks, so it counts once however many were active,
        // and not at all if its records are all zero.
        if (dayTotals.anyPositive()) ++section.activeDayCount;
    }

    for (const auto& breakModel : breaks) {
        AnalyticsBreakConfiguration configuration;
        configuration.enabled = breakModel->state()->isEnabled();
        configuration.durationBand = durationBand(breakModel->schedule()->durationInterval()->timeInterval());
        configuration.frequencyBand = frequencyBand(breakModel->schedule()->frequencyInterval()->timeInterval());
        // A break without statistics gets default outcomes. The identifier serves only for this
        // lookup and is not put into the configuration.
        configuration.outcomes = perBreak.value(breakModel->info()->identifier());
        const Break::DisplayList& displays = breakModel->displays();
        // Displays beyond the first 32 are left out.
        for (std::size_t i = 0; i < displays.size() && i < displayLimit; ++i)
            configuration.displays.push_back(makeAnalyticsDisplay(*displays[i]));
        section.configurations.push_back(std::move(configuration));
        if (breakModel->state()->isEnabled()) ++section.enabledCount;
    }
    section.configuredCount = qint64(breaks.size());
    return section;
}

// Keeps the order of first appearance, which matters because makeAnalyticsDisplay takes the first
// name as the main theme. The limit of 128 applies to distinct names, so repeats do not use it up.
QStringList WeeklyReportBuilder::analyticsThemeNames(const Break::Display& display) {
    const QStringList names =
        display.usage() == Break::Display::Usage::single ? QStringList{display.themeName()} : display.allThemeNames();
    QStringList unique;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name)) continue;
        seen.insert(name);
        unique << name;
        if (unique.size() == themeNameLimit) break;
    }
    return unique;
}

AnalyticsDisplay WeeklyReportBuilder::makeAnalyticsDisplay(const Break::Display& display) const {
    AnalyticsDisplay result;
    std::vector<AnalyticsTheme> themes;
    for (const QString& name : analyticsThemeNames(display)) themes.push_back(makeAnalyticsTheme(name));
    if (!themes.empty()) result.theme = themes.front();
    // Left unset for a single theme. Names A, B, A give A as the theme and B as the only
    // additional one.
    if (themes.size() >= 2) result.additionalThemes = std::vector<AnalyticsTheme>(themes.begin() + 1, themes.end());
    result.usage = Break::Display::rawValue(display.usage());
    return result;
}

AnalyticsTheme WeeklyReportBuilder::makeAnalyticsTheme(const QString& name) const {
    // The reserved names are settled before any folder is searched, since they stand for no theme
    // file.
    if (name.isEmpty() || name == Break::Display::noneTheme) return AnalyticsTheme::none();
    if (name == Break::Display::blankTheme) return AnalyticsTheme::blank();

    bool bundled = false;
    if (!sources_.bundledThemesFolder.isEmpty()) {
        const QStringList entries = QDir(sources_.bundledThemesFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& entry : entries) {
            if (!entry.endsWith(QStringLiteral(".lvtheme"))) continue;
            // Eight is the length of ".lvtheme". A version mark is cut off as well, so "Ocean
            // [v3].lvtheme" matches the name "Ocean".
            QString base = entry.chopped(8);
            const qsizetype suffix = base.indexOf(QStringLiteral(" [v"));
            if (suffix >= 0) base.truncate(suffix);
            if (base == name) {
                bundled = true;
                break;
            }
        }
    }
    const QString origin = bundled ? QStringLiteral("bundled") : QStringLiteral("downloaded");

    // Stays empty when no library folder is set or when the file cannot be read or decoded; all
    // these cases are handled alike below.
    std::optional<ThemeInfo> info;
    if (!sources_.libraryThemesFolder.isEmpty()) {
        const QString path = sources_.libraryThemesFolder + QLatin1Char('/') + name + QStringLiteral(".lvtheme/Info.json");
        QString error;
        if (const std::optional<QByteArray> bytes = Files::readAll(path, &error)) {
            try {
                info = ThemeInfo::decode(*bytes);
            } catch (const DecodingError&) {
            }
        }
    }
    if (!info) {
        // Without its file the theme cannot be told apart from the user's own, whose name is theirs:
        // only a shipped theme is named.
        if (!bundled) return AnalyticsTheme::custom(QStringLiteral("other"));
        return AnalyticsTheme::named(sanitizedThemeIdentifier(name), graphemePrefix(name, displayNameLimit), origin);
    }
    // An editable theme is reported by its type alone, even if a bundled one has the same name, so
    // the user's own texts stay out of the report.
    if (info->editable) return AnalyticsTheme::custom(analyticsThemeType(info->kind));
    // Empty fields in the file fall back to the name the display uses.
    const QString identifier = sanitizedThemeIdentifier(info->identifier.isEmpty() ? name : info->identifier);
    const QString displayName = graphemePrefix((info->name.isEmpty() ? name : info->name).trimmed(), displayNameLimit);
    return AnalyticsTheme::named(identifier, displayName, origin);
}

// Maps the kinds of theme files to the report's own words, which differ in part: "image" becomes
// "images" and "youtube" counts as "website". Unlisted kinds become "other".
QString WeeklyReportBuilder::analyticsThemeType(const QString& kind) {
    if (kind == QLatin1String("text")) return QStringLiteral("text");
    if (kind == QLatin1String("image")) return QStringLiteral("images");
    if (kind == QLatin1String("website") || kind == QLatin1String("youtube")) return QStringLiteral("website");
    if (kind == QLatin1String("local")) return QStringLiteral("localHTML");
    return QStringLiteral("other");
}

// Replaces each scalar that is not kept by one hyphen, so "My Theme!" becomes "My-Theme-".
QString WeeklyReportBuilder::sanitizedThemeIdentifier(const QString& text) {
    QString result;
    for (const char32_t scalar : text.toUcs4()) {
        if (isKeptIdentifierScalar(scalar))
            result += QString::fromUcs4(&scalar, 1);
        else
            result += QLatin1Char('-');
    }
    result = graphemePrefix(result, identifierLimit);
    const char32_t first = result.isEmpty() ? 0 : result.toUcs4().front();
    // The result must begin with a letter or digit: "_dark" becomes "theme-_dark", and empty text
    // becomes "theme-".
    if (result.isEmpty() || !QChar::isLetterOrNumber(first)) result = QStringLiteral("theme-") + result;
    // Cut a second time because the prefix adds six characters, which could take a text of 80 to
    // 86.
    return graphemePrefix(result, identifierLimit);
}

// The values follow the field order of AnalyticsEnvironment, so a change there must be matched
// here. Without a screen callback the count is 0.
AnalyticsEnvironment WeeklyReportBuilder::makeAnalyticsEnvironment() const {
    return {sources_.edition,
            sources_.appVersion,
            sources_.appBuild,
            sources_.system.majorMinor(),
            sources_.system.architecture,
            sources_.screenCount ? sources_.screenCount() : 0};
}

}  // namespace lumivex
