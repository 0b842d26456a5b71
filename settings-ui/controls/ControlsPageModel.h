#pragma once

#include "core/Interval.h"
#include "model/break/Controls.h"
#include "settings-ui/base/AbstractPageController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace lumivex {

class BreakBridge;
class UserDefaults;

// The Controls page's state: the break shown, a refresh counter and whether More Options are
// shown (one flag for every break, kept in the defaults). Every edit goes through `edit`, which
// stores the value and asks the page to maintain its controls. No widgets. Main thread only.
class ControlsPageModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString showsMoreOptionsKey = QStringLiteral("ControlsShowsMoreOptions");
    // The destination paths that open More Options, in order.
    static const QStringList& moreOptionsPaths();

    ControlsPageModel(AbstractPageController* controller, std::shared_ptr<UserDefaults> defaults);

    AbstractPageController* controller() const { return controller_; }
    const std::shared_ptr<BreakBridge>& breakItem() const { return breakItem_; }
    void setBreakItem(const std::shared_ptr<BreakBridge>& item);
    qint64 revision() const { return revision_; }
    void bumpRevision();
    bool showsMoreOptions() const { return showsMoreOptions_; }
    // Always written to the defaults, changed or not.
    void setShowsMoreOptions(bool value);
    void toggleMoreOptions() { setShowsMoreOptions(!showsMoreOptions_); }
    // A highlight request: one of the More Options paths opens them; anything else is ignored.
    void highlightRequested(const QString& path);

    // The break's controls; null without a break.
    Break::Controls* controls() const;
    // Runs the change on the controls, then lets the page maintain its controls.
    template <class Change>
    void edit(Change&& change) {
        if (Break::Controls* c = controls()) {
            change(*c);
            maintain();
        }
    }
    // The user's switch of a postpone or skip button: turning off the last of the three also turns
    // off the counters, which show below the buttons.
    enum class Button { postpone1, postpone2, skip };
    void setButtonShown(Button button, bool shown);
    // The user's switch of the end-early button: turned on, an interval that would come at or after
    // the break's end is fitted into the break (fittedEndEarlyInterval).
    void setShowEndEarly(bool shown);
    // Stores the number clamped into the range (lower and upper bound included).
    static qint64 clamped(qint64 value, qint64 lowest, qint64 highest) { return std::clamp(value, lowest, highest); }

    // Whether any display of the break shows a theme (not empty, not "[NONE]").
    bool hasThemedDisplay() const;
    // The end-early interval fitted into a break of that duration: half the duration in whole
    // seconds below a minute, else whole minutes, never below one second; none when it fits.
    static std::optional<Interval> fittedEndEarlyInterval(double durationSeconds, const Interval& endEarly);

signals:
    void changed();
    void showsMoreOptionsChanged(bool shows);

private:
    void maintain();

    QPointer<AbstractPageController> controller_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<BreakBridge> breakItem_;
    qint64 revision_ = 0;
    bool showsMoreOptions_ = false;
};

}  // namespace lumivex
