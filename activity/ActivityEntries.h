#pragma once

#include "activity/ActivityEntry.h"

namespace lumivex {

class Break;

// The entry kinds of the activity log. Each starts as (now, 0) with a count of 1; the readers never
// fail: what is missing or of the wrong kind falls back to the kind's defaults.

// Something the program itself noticed: launch, quit, tracking on/off, sleep, display sleep, screen saver.
class SchedulerActivity final : public ActivityEntry {
public:
    SchedulerActivity(SchedulerActivityKind kind, Date now);
    static SchedulerActivity fromJSON(const QJsonObject& json, Date now);

    ActivityType type() const override { return ActivityType::scheduler; }
    SchedulerActivityKind kind() const { return kind_; }
    QString name() const override;
    QColor color() const override;
    QJsonObject json() const override;
    ActivityEntryPtr clone() const override { return std::make_shared<SchedulerActivity>(*this); }

private:
    SchedulerActivityKind kind_;
};

// A span of idle time, a natural break.
class IdleActivity final : public ActivityEntry {
public:
    explicit IdleActivity(Date now);
    static IdleActivity fromJSON(const QJsonObject& json, Date now);

    ActivityType type() const override { return ActivityType::idle; }
    QString name() const override { return name_; }
    QColor color() const override;
    ActivityEntryPtr clone() const override { return std::make_shared<IdleActivity>(*this); }

protected:
    QString displayName() const override;

private:
    QString name_;
};

// A break; its name and colour are copied when it starts, so later edits of the break leave it alone.
class BreakActivity final : public ActivityEntry {
public:
    BreakActivity(QString identifier, QString name, QColor color, Date now);
    BreakActivity(const Break& breakModel, Date now);
    static BreakActivity fromJSON(const QJsonObject& json, Date now);

    ActivityType type() const override { return ActivityType::break_; }
    const QString& identifier() const { return identifier_; }
    QString name() const override { return name_; }
    QColor color() const override { return color_; }
    QJsonObject json() const override;
    ActivityEntryPtr clone() const override { return std::make_shared<BreakActivity>(*this); }

protected:
    QString displayName() const override;

private:
    QString name_;
    QColor color_;
    QString identifier_;
};

// A span with one application in front. Its colour comes from the application's icon each time.
class AppActivity final : public ActivityEntry {
public:
    AppActivity(QString name, QString filename, Date now);
    static AppActivity fromJSON(const QJsonObject& json, Date now);

    ActivityType type() const override { return ActivityType::app; }
    QString name() const override { return name_; }
    const QString& filename() const { return filename_; }
    QColor color() const override;
    QJsonObject json() const override;
    ActivityEntryPtr clone() const override { return std::make_shared<AppActivity>(*this); }

protected:
    QString displayName() const override;

private:
    QString name_;
    QString filename_;
};

// The applications of a group that were in front only briefly, gathered as "Others". Made by the
// grouping; a stored one keeps its type, date and duration, not its applications.
class MinorAppActivity final : public ActivityEntry {
public:
    MinorAppActivity(std::vector<AppActivity> apps, Date now);
    // The date and duration; a stored one has no applications.
    static MinorAppActivity fromJSON(const QJsonObject& json, Date now);

    ActivityType type() const override { return ActivityType::minorApp; }
    QString name() const override { return QStringLiteral("Others"); }
    QColor color() const override;
    const std::vector<AppActivity>& apps() const { return apps_; }
    QString tooltip() const override;
    ActivityEntryPtr clone() const override { return std::make_shared<MinorAppActivity>(*this); }

private:
    std::vector<AppActivity> apps_;
};

// The colours the kinds draw with.
namespace ActivityColors {
QColor gray();       // scheduler entries
QColor lightGray();  // "Others" and applications without a colour of their own
QColor idle();       // white 0.95
}  // namespace ActivityColors

}  // namespace lumivex
