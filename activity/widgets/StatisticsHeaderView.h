#pragma once

#include "activity/widgets/LineChartView.h"
#include "model/settings/Statistics.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;

namespace lumivex {

class BreakBridge;
class StatisticsManager;

// The statistics page's sentence: the subject, how often the breaks were postponed, skipped and
// finished and their total time, with the pop-ups of the break and the measure shown under it.
// The break pop-up starts with "All Breaks" and a separator; the measure pop-up has one item per
// measure (its number as tag, its raw text as data).
class StatisticsHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsHeaderView(QWidget* parent = nullptr);

    // The five parts' texts as one sentence, and showing it.
    QString sentence() const;
    void showSentence();

    QLabel* breakLabel = nullptr;
    QLabel* postponeLabel = nullptr;
    QLabel* skipLabel = nullptr;
    QLabel* doneLabel = nullptr;
    QLabel* durationLabel = nullptr;
    QLabel* sentenceLabel = nullptr;
    QComboBox* countPopup = nullptr;
    QComboBox* breakPopup = nullptr;
};

namespace statisticsView {
// "none", "once" or "N times".
QString countText(qint64 count);
// The first break of the list with exactly that identifier; none for none or "".
std::shared_ptr<BreakBridge> breakWithIdentifier(const std::optional<QString>& identifier,
                                                 const std::vector<std::shared_ptr<BreakBridge>>& breaks);
// The measure for its number; anything but 1 to 4 is postpone.
Settings::Statistics::Show showForNumber(qint64 number);
QColor labelColor(const BreakBridge& breakItem);
// Steps, in seconds, for the guide lines of durations: every multiple a chart shows is a whole
// number of the one unit its label gives (15, 30, 45 and 60 seconds; never 90 seconds, which one
// unit rounds to "2 min").
const QList<qint64>& durationGuideSteps();
}  // namespace statisticsView

// Fills the header's pop-ups and labels from the manager's days and sets its share text.
void updateHeader(StatisticsManager& manager, StatisticsHeaderView& header,
                  const std::vector<std::shared_ptr<BreakBridge>>& breaks, const std::optional<QString>& breakIdentifier,
                  Settings::Statistics::Show show);
// One chart entry per recorded day; answers how many.
qint64 updateLineChart(StatisticsManager& manager, LineChartView& chart,
                       const std::vector<std::shared_ptr<BreakBridge>>& breaks,
                       const std::optional<QString>& breakIdentifier, qint64 show);

}  // namespace lumivex
