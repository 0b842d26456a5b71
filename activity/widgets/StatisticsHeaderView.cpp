/*
 * Builds the statistics page's sentence with its two pop-ups, and turns recorded days into the
 * totals and chart series shown there. Both update functions take the manager's days, the list of
 * breaks and a chosen identifier, where an absent or empty one means all breaks. updateHeader
 * rebuilds the break pop-up, sums the days into the hidden part labels, joins these into the
 * visible sentence and hands the manager its summary. updateLineChart makes one entry per day from
 * the same records and gives the chart its values, colours, value labels and guide steps. Neither
 * keeps state between calls, so both have to run again when the days, the breaks or the choice
 * change.
 */
#include "activity/widgets/StatisticsHeaderView.h"

#include "activity/StatisticsManager.h"
#include "core/CalendarContext.h"
#include "core/ColorComponents.h"
#include "core/DateHelpers.h"
#include "core/widgets/PopUpButtonHelpers.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <limits>

namespace lumivex {

StatisticsHeaderView::StatisticsHeaderView(QWidget* parent) : QWidget(parent) {
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(12, 6, 12, 6);
    lines->setSpacing(6);
    // The five parts keep their own texts; what shows is the one sentence made of them, which
    // wraps between words where the width runs out.
    const auto part = [this](const char* name) {
        // The parent owns the label, but no layout holds it. Left visible, it would be drawn in
        // the widget's corner over the other content.
        auto* made = new QLabel(this);
        made->setObjectName(QLatin1String(name));
        made->hide();
        return made;
    };
    breakLabel = part("breakLabel");
    postponeLabel = part("postponeLabel");
    skipLabel = part("skipLabel");
    doneLabel = part("doneLabel");
    durationLabel = part("durationLabel");
    sentenceLabel = new QLabel(this);
    sentenceLabel->setObjectName(QStringLiteral("sentenceLabel"));
    // A break's name goes into this text, so plain text keeps any markup characters in it as they
    // are.
    sentenceLabel->setTextFormat(Qt::PlainText);
    sentenceLabel->setWordWrap(true);
    lines->addWidget(sentenceLabel);
    auto* popups = new QHBoxLayout;
    popups->setSpacing(8);
    breakPopup = new QComboBox(this);
    breakPopup->setObjectName(QStringLiteral("breakPopup"));
    breakPopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    breakPopup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    breakPopup->addItem(QStringLiteral("All Breaks"), QString());
    // The separator takes index 1, so the breaks begin at index 2. updateHeader relies on this
    // when it clears the old ones.
    breakPopup->insertSeparator(1);
    popups->addWidget(breakPopup);
    countPopup = new QComboBox(this);
    countPopup->setObjectName(QStringLiteral("countPopup"));
    countPopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    countPopup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    using Show = Settings::Statistics::Show;
    for (const Show show : {Show::postpone, Show::skip, Show::done, Show::duration})
        zarvo_addItemWithTitle(countPopup, Settings::Statistics::title(show), Settings::Statistics::code(show),
                               Settings::Statistics::rawValue(show));
    popups->addWidget(countPopup);
    popups->addStretch(1);
    lines->addLayout(popups);
}

QString StatisticsHeaderView::sentence() const {
    // One arg call with five texts replaces all the places in a single pass, so a "%2" inside a
    // break's name stays as it is. Counts of 0, 1 and 3 read "All breaks postponed none, skipped
    // once, finished 3 times, for a total of" and the duration.
    return QStringLiteral("%1 %2, skipped %3, finished %4, for a total of %5")
        .arg(breakLabel->text(), postponeLabel->text(), skipLabel->text(), doneLabel->text(), durationLabel->text());
}

// Setting a part label does not change the sentence; call this after the last of them is set.
void StatisticsHeaderView::showSentence() { sentenceLabel->setText(sentence()); }

namespace statisticsView {

QString countText(qint64 count) {
    if (count == 0) return QStringLiteral("none");
    if (count == 1) return QStringLiteral("once");
    return QString::number(count) + QStringLiteral(" times");
}

std::shared_ptr<BreakBridge> breakWithIdentifier(const std::optional<QString>& identifier,
                                                 const std::vector<std::shared_ptr<BreakBridge>>& breaks) {
    // Entries that are null or have no info are passed over, so a caller may use the result's info
    // without another check.
    if (!identifier) return nullptr;
    for (const auto& item : breaks)
        if (item && item->info() && item->info()->identifier() == *identifier) return item;
    return nullptr;
}

Settings::Statistics::Show showForNumber(qint64 number) {
    return Settings::Statistics::showForCode(number).value_or(Settings::Statistics::Show::postpone);
}

// The break must have info, which the callers in this file check first. One without a label is
// dark grey.
QColor labelColor(const BreakBridge& breakItem) {
    const auto label = breakItem.info()->label();
    return label ? label->color() : QColor(Qt::darkGray);
}

// The steps rise, as the chart expects. For values from 0 to 3600, 600 would give seven guide
// lines and 900 gives five: 0, 15, 30, 45 and 60 minutes.
const QList<qint64>& durationGuideSteps() {
    // Up to four steps each: 4 × 15 minutes is an hour, 4 × 6 hours a day, 4 weeks are not yet a
    // month.
    static const QList<qint64> steps{1,   2,   5,    10,   15,    60,    120,   300,
                                     600, 900, 3600, 7200, 10800, 21600, 86400, 604800};
    return steps;
}

}  // namespace statisticsView

namespace {

bool noIdentifier(const std::optional<QString>& identifier) { return !identifier || identifier->isEmpty(); }

qint64 chartValue(const StatsBreak& record, Settings::Statistics::Show show) {
    switch (show) {
    case Settings::Statistics::Show::postpone: return record.postponed;
    case Settings::Statistics::Show::skip: return record.skipped;
    case Settings::Statistics::Show::done: return record.done;
    case Settings::Statistics::Show::duration: return record.duration;
    }
    // Reached just for a value outside the four measures, which then counts as postpone.
    return record.postponed;
}

}  // namespace

void updateHeader(StatisticsManager& manager, StatisticsHeaderView& header,
                  const std::vector<std::shared_ptr<BreakBridge>>& breaks, const std::optional<QString>& breakIdentifier,
                  Settings::Statistics::Show show) {
    if (header.breakPopup->count() > 0) {
        // Emptying, refilling and selecting would otherwise send index changes as if the user had
        // chosen something. The blockers end with this block, so later choices are signalled
        // again.
        const QSignalBlocker breakBlocker(header.breakPopup);
        const QSignalBlocker countBlocker(header.countPopup);
        while (header.breakPopup->count() > 2) header.breakPopup->removeItem(2);
        for (const auto& item : breaks)
            if (item && item->info())
                header.breakPopup->addItem(item->info()->name() + QStringLiteral(" Break"), item->info()->identifier());
        const int count = header.countPopup->findData(Settings::Statistics::rawValue(show));
        if (count >= 0) header.countPopup->setCurrentIndex(count);
        // No identifier becomes the empty string, which is the data of "All Breaks", and so
        // selects index 0. An identifier without an item gives -1 and leaves the selection alone.
        const int chosen = header.breakPopup->findData(breakIdentifier.value_or(QString()));
        if (chosen >= 0) header.breakPopup->setCurrentIndex(chosen);
    }
    const std::optional<QString> identifier = noIdentifier(breakIdentifier) ? std::nullopt : breakIdentifier;
    const auto subject = statisticsView::breakWithIdentifier(identifier, breaks);
    header.breakLabel->setText((subject ? subject->info()->name() + QStringLiteral(" break") : QStringLiteral("All breaks")) +
                               QStringLiteral(" postponed"));
    qint64 postponed = 0, skipped = 0, done = 0, duration = 0;
    // Totals stop at the ends of the 64-bit range instead of wrapping around to the other sign.
    const auto addTo = [](qint64& total, qint64 value) {
        // The sum can overflow only when both numbers have the same sign, so the sign of the value
        // tells which end was passed: the maximum less 1, plus 5, becomes the maximum.
        if (__builtin_add_overflow(total, value, &total))
            total = value > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    };
    const auto add = [&](const StatsBreak& record) {
        addTo(postponed, record.postponed);
        addTo(skipped, record.skipped);
        addTo(done, record.done);
        addTo(duration, record.duration);
    };
    for (const StatsDayPtr& day : manager.days()) {
        if (identifier) {
            if (day->breaks().contains(*identifier)) add(day->breaks().value(*identifier));
            continue;
        }
        // With all breaks chosen, the list decides what counts: a day's record for a break that is
        // not listed stays out of the totals.
        for (const auto& item : breaks)
            if (item && item->info() && day->breaks().contains(item->info()->identifier()))
                add(day->breaks().value(item->info()->identifier()));
    }
    header.postponeLabel->setText(statisticsView::countText(postponed));
    header.skipLabel->setText(statisticsView::countText(skipped));
    header.doneLabel->setText(statisticsView::countText(done));
    header.durationLabel->setText(StatisticsManager::headerDurationText(duration));
    // Has to follow the five label changes above, since the sentence is read back from them.
    header.showSentence();
    manager.updateSummary(subject ? std::optional<QString>(subject->info()->name()) : std::nullopt, done, duration);
}

qint64 updateLineChart(StatisticsManager& manager, LineChartView& chart,
                       const std::vector<std::shared_ptr<BreakBridge>>& breaks,
                       const std::optional<QString>& breakIdentifier, qint64 show) {
    const Settings::Statistics::Show measure = statisticsView::showForNumber(show);
    const std::optional<QString> identifier = noIdentifier(breakIdentifier) ? std::nullopt : breakIdentifier;
    // Identifiers and colours are gathered from the same list with the same test, which keeps
    // series and colours in step. Three breaks, the second without info, give two values in each
    // entry and two colours.
    QStringList identifiers;
    for (const auto& item : breaks)
        if (item && item->info()) identifiers.append(item->info()->identifier());
    const CalendarContext calendar = CalendarContext::current();
    QList<LineChartView::Entry> entries;
    for (const StatsDayPtr& day : manager.days()) {
        LineChartView::Entry entry;
        const auto valueOf = [&](const QString& id) {
            // A day without a record for the break gives 0 instead of being left out, so the
            // entries keep equally many values and each series has a point on every day.
            return day->breaks().contains(id) ? chartValue(day->breaks().value(id), measure) : 0;
        };
        if (identifier)
            entry.values.append(valueOf(*identifier));
        else
            for (const QString& id : identifiers) entry.values.append(valueOf(id));
        // The date the counts were made on, wherever this program runs now.
        entry.label = calendar.locale().toString(day->day(), QStringLiteral("d MMM"));
        entries.append(entry);
    }
    QList<QColor> colors;
    if (identifier) {
        const auto chosen = statisticsView::breakWithIdentifier(identifier, breaks);
        colors.append(chosen ? statisticsView::labelColor(*chosen) : QColor(Qt::darkGray));
    } else {
        for (const auto& item : breaks)
            if (item && item->info()) colors.append(statisticsView::labelColor(*item));
    }
    if (measure == Settings::Statistics::Show::duration) {
        chart.setValueLabelBlock([](qint64 value) {
            return zarvo_relativeStringForTimeInterval(static_cast<double>(value), 2, 1, false, std::nullopt);
        });
        chart.setGuideSteps(statisticsView::durationGuideSteps());
    } else {
        // The chart keeps its settings between calls, so both are cleared here. After a change
        // from durations to counts, it would otherwise still label the counts as times.
        chart.setValueLabelBlock({});
        chart.setGuideSteps({});
    }
    // Entries first: colours given for the old entries would be filled up to their series.
    chart.setEntries(entries);
    chart.setColors(colors);
    return entries.size();
}

}  // namespace lumivex
