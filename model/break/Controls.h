#pragma once

#include "core/Interval.h"
#include "core/JsonReader.h"
#include "model/break/Break.h"
#include "platform/Observation.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace lumivex {

// What the control panel of the break window offers and how the user may defer the break: panel
// visibility, beginning and ending phases, postpone/skip/end buttons, the delay before they respond,
// the counters text, the health store, and the postpone and skip limits. Data only. Main thread only.
//
// Setters notify only on a real change; for endEarlyInterval that means another object (an equal
// amount and unit in a different object still notifies, a change made in place notifies nobody).
class Break::Controls : public Observable {
public:
    enum class PanelVisibility { always, showInitially, hideInitially };
    // The period over which postpones or skips are counted. The last case is stored as "break"
    // (a keyword here, hence the underscore).
    enum class LimitKind { day, hour, break_ };

    static constexpr std::array<const char*, 3> panelVisibilityNames{"always", "showInitially", "hideInitially"};
    static constexpr std::array<const char*, 3> limitKindNames{"day", "hour", "break"};

    static QString rawValue(PanelVisibility value);
    static QString rawValue(LimitKind value);

    Controls();
    // Reads each key on its own and never throws. A key that is missing or null keeps the field's
    // default; a value of another type, an endEarlyInterval that cannot be read, or a
    // panelVisibility, postponeLimitKind or skipLimitKind that names no case keeps it too and is
    // noted as read as its default (JsonReader::readAsDefault). A number that is not whole is read
    // as the nearest whole one; then every number is brought within its bounds (keepInBounds;
    // clampedWhenRead says whether it was).
    explicit Controls(const JsonReader& reader);

    // All 21 keys.
    void encode(QJsonObject& object) const;
    // "Controls: always 0 0 true ..."
    QString description() const;

    // Fills the fields found in a version-2 "config" dictionary; anything else leaves them.
    void importVersion2(const QJsonValue& config);

    // Brings every number within what its field in the settings window allows (FieldBounds).
    // True when anything changed.
    bool keepInBounds();
    // Whether the reader had to bring values within their bounds; such stored controls are kept as
    // a backup before they are first overwritten.
    bool clampedWhenRead() const { return clampedWhenRead_; }

    // The latest change stamp of the controls and of the interval they hold (changed in place).
    quint64 contentStamp() const { return std::max(changeStamp(), latestChangeStamp(endEarlyInterval_)); }

    PanelVisibility panelVisibility() const { return panelVisibility_; }
    void setPanelVisibility(PanelVisibility value) {
        setAndNotify(panelVisibility_, value, QStringLiteral("panelVisibility"));
    }
    qint64 beginningSeconds() const { return beginningSeconds_; }
    void setBeginningSeconds(qint64 value) { setAndNotify(beginningSeconds_, value, QStringLiteral("beginningSeconds")); }
    qint64 endingSeconds() const { return endingSeconds_; }
    void setEndingSeconds(qint64 value) { setAndNotify(endingSeconds_, value, QStringLiteral("endingSeconds")); }
    bool showPostpone1() const { return showPostpone1_; }
    void setShowPostpone1(bool value) { setAndNotify(showPostpone1_, value, QStringLiteral("showPostpone1")); }
    bool showPostpone2() const { return showPostpone2_; }
    void setShowPostpone2(bool value) { setAndNotify(showPostpone2_, value, QStringLiteral("showPostpone2")); }
    bool showSkip() const { return showSkip_; }
    void setShowSkip(bool value) { setAndNotify(showSkip_, value, QStringLiteral("showSkip")); }
    bool showEndEarly() const { return showEndEarly_; }
    void setShowEndEarly(bool value) { setAndNotify(showEndEarly_, value, QStringLiteral("showEndEarly")); }
    bool showEndWhenDone() const { return showEndWhenDone_; }
    void setShowEndWhenDone(bool value) { setAndNotify(showEndWhenDone_, value, QStringLiteral("showEndWhenDone")); }
    qint64 postponeMinutes1() const { return postponeMinutes1_; }
    void setPostponeMinutes1(qint64 value) { setAndNotify(postponeMinutes1_, value, QStringLiteral("postponeMinutes1")); }
    qint64 postponeMinutes2() const { return postponeMinutes2_; }
    void setPostponeMinutes2(qint64 value) { setAndNotify(postponeMinutes2_, value, QStringLiteral("postponeMinutes2")); }
    const std::shared_ptr<Interval>& endEarlyInterval() const { return endEarlyInterval_; }
    void setEndEarlyInterval(std::shared_ptr<Interval> value) {
        setAndNotify(endEarlyInterval_, std::move(value), QStringLiteral("endEarlyInterval"));
    }
    bool deferDelay() const { return deferDelay_; }
    void setDeferDelay(bool value) { setAndNotify(deferDelay_, value, QStringLiteral("deferDelay")); }
    qint64 deferDelaySeconds() const { return deferDelaySeconds_; }
    void setDeferDelaySeconds(qint64 value) {
        setAndNotify(deferDelaySeconds_, value, QStringLiteral("deferDelaySeconds"));
    }
    bool showDeferCounters() const { return showDeferCounters_; }
    void setShowDeferCounters(bool value) {
        setAndNotify(showDeferCounters_, value, QStringLiteral("showDeferCounters"));
    }
    bool shareToHealthKit() const { return shareToHealthKit_; }
    void setShareToHealthKit(bool value) { setAndNotify(shareToHealthKit_, value, QStringLiteral("shareToHealthKit")); }
    bool limitPostpone() const { return limitPostpone_; }
    void setLimitPostpone(bool value) { setAndNotify(limitPostpone_, value, QStringLiteral("limitPostpone")); }
    bool limitSkip() const { return limitSkip_; }
    void setLimitSkip(bool value) { setAndNotify(limitSkip_, value, QStringLiteral("limitSkip")); }
    qint64 postponeLimit() const { return postponeLimit_; }
    void setPostponeLimit(qint64 value) { setAndNotify(postponeLimit_, value, QStringLiteral("postponeLimit")); }
    qint64 skipLimit() const { return skipLimit_; }
    void setSkipLimit(qint64 value) { setAndNotify(skipLimit_, value, QStringLiteral("skipLimit")); }
    LimitKind postponeLimitKind() const { return postponeLimitKind_; }
    void setPostponeLimitKind(LimitKind value) {
        setAndNotify(postponeLimitKind_, value, QStringLiteral("postponeLimitKind"));
    }
    LimitKind skipLimitKind() const { return skipLimitKind_; }
    void setSkipLimitKind(LimitKind value) { setAndNotify(skipLimitKind_, value, QStringLiteral("skipLimitKind")); }

private:
    bool clampedWhenRead_ = false;
    PanelVisibility panelVisibility_ = PanelVisibility::always;
    qint64 beginningSeconds_ = 0;
    qint64 endingSeconds_ = 0;
    bool showPostpone1_ = true;
    bool showPostpone2_ = true;
    bool showSkip_ = true;
    bool showEndEarly_ = false;
    bool showEndWhenDone_ = false;
    qint64 postponeMinutes1_ = 5;
    qint64 postponeMinutes2_ = 10;
    std::shared_ptr<Interval> endEarlyInterval_;
    bool deferDelay_ = false;
    qint64 deferDelaySeconds_ = 15;
    bool showDeferCounters_ = false;
    bool shareToHealthKit_ = false;
    bool limitPostpone_ = false;
    bool limitSkip_ = false;
    qint64 postponeLimit_ = 10;
    qint64 skipLimit_ = 10;
    LimitKind postponeLimitKind_ = LimitKind::day;
    LimitKind skipLimitKind_ = LimitKind::day;
};

}  // namespace lumivex
