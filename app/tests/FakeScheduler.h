/*
 * Stands in for the scheduler in tests, entirely in memory. Commands are written to calls as lines
 * of text in the order they come, and queries answer from public fields that a test sets
 * beforehand. Starting or stopping a break does not change running, so a test sets that itself.
 * Some commands do more than record: adding and deleting change list, resetting sets the break's
 * status, and withBoundary runs the work it is given.
 */
#pragma once

#include "app/SchedulerControl.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "model/settings/SettingsBridge.h"
#include "platform/MainQueue.h"

#include <QStringList>

namespace lumivex::testkit {

// A scheduler that keeps its breaks in a list and records every command as one line.
class FakeScheduler final : public SchedulerControl {
public:
    // The default argument is evaluated at each call, so a fake made without settings gets its
    // own; pass a shared object to look at the same settings from the test.
    explicit FakeScheduler(std::shared_ptr<Settings> settings = std::make_shared<Settings>())
        : settings_(std::make_shared<SettingsBridge>(std::move(settings))) {}

    QStringList calls;
    Breaks list;
    BreakRef running;
    bool soundPlaying = false;
    std::optional<QUrl> scripts;

    // Meant for setting up a test, so nothing is recorded, unlike addBreak. Without an identifier
    // the name serves as one, and duplicates are not checked.
    BreakRef add(const QString& name, const QString& identifier = {}) {
        auto item = BreakBridge::makeBreak();
        item->document()->info()->setName(name);
        item->document()->info()->setIdentifier(identifier.isEmpty() ? name : identifier);
        list.push_back(item);
        return item;
    }
    // A null break is written as "-", so a command given none still leaves a readable line.
    static QString nameOf(const BreakRef& item) { return item ? item->document()->info()->name() : QStringLiteral("-"); }
    void record(const QString& line) { calls.append(line); }

    void prepare() override { record(QStringLiteral("prepare")); }
    void setupEventMonitors() override { record(QStringLiteral("setupEventMonitors")); }
    std::shared_ptr<SettingsBridge> settings() const override { return settings_; }
    Breaks breaks() const override { return list; }
    // The first enabled, unpaused break in list order wins; due dates are not looked at, so a test
    // picks the next break by the order of adding.
    BreakRef nextBreak() const override {
        for (const auto& item : list)
            if (item->document()->state()->isEnabled() && !item->document()->state()->isPaused()) return item;
        return nullptr;
    }
    BreakRef currentBreak() const override { return running; }
    BreakRef currentOrNextBreak() const override { return running ? running : nextBreak(); }
    BreakRef breakWithIdentifier(const QString& identifier) const override {
        for (const auto& item : list)
            if (item->document()->info()->identifier() == identifier) return item;
        return nullptr;
    }
    void startBreak(const BreakRef& b, bool manual) override {
        record(QStringLiteral("startBreak %1 %2").arg(nameOf(b)).arg(manual));
    }
    void stopBreakWithDefer(qint64 choice) override { record(QStringLiteral("stopBreakWithDefer %1").arg(choice)); }
    void deferBreak(const BreakRef& b, qint64 choice) override {
        record(QStringLiteral("deferBreak %1 %2").arg(nameOf(b)).arg(choice));
    }
    void postponeBreak(const BreakRef& b, qint64 minutes) override {
        record(QStringLiteral("postponeBreak %1 %2").arg(nameOf(b)).arg(minutes));
    }
    void postponeAllBreaksForMinutes(qint64 minutes) override {
        record(QStringLiteral("postponeAllBreaksForMinutes %1").arg(minutes));
    }
    void pauseBreak(const BreakRef& b, qint64 seconds) override {
        record(QStringLiteral("pauseBreak %1 %2").arg(nameOf(b)).arg(seconds));
    }
    // Without pauseAllOn the line is there when the call returns. With it, the line is built now
    // but recorded only when the queue runs, so the fake must live until then.
    void pauseAllBreaksForSeconds(qint64 seconds) override {
        const QString line = QStringLiteral("pauseAllBreaksForSeconds %1").arg(seconds);
        if (!pauseAllOn) return record(line);
        pauseAllOn->async([this, line] { record(line); });
    }
    // When set, pausing every break finishes on this queue, as the real scheduler's does.
    std::shared_ptr<MainQueue> pauseAllOn;
    // The break must not be null here: its state is written before the line is recorded.
    void resetBreak(const BreakRef& b, const QString& reason) override {
        b->document()->state()->setStatusString(reason);
        record(QStringLiteral("resetBreak %1 %2").arg(nameOf(b), reason));
    }
    void resetAllDueDates() override { record(QStringLiteral("resetAllDueDates")); }
    void reloadCalendarSchedules() override { record(QStringLiteral("reloadCalendarSchedules")); }
    void addBreak(const BreakRef& b) override {
        list.push_back(b);
        record(QStringLiteral("addBreak %1").arg(nameOf(b)));
    }
    void deleteBreak(const BreakRef& b) override {
        std::erase(list, b);
        record(QStringLiteral("deleteBreak %1").arg(nameOf(b)));
    }
    void saveSettings() override { record(QStringLiteral("saveSettings")); }
    void saveBreak(const BreakRef& b) override { record(QStringLiteral("saveBreak %1").arg(nameOf(b))); }
    bool isSoundPlaying() const override { return soundPlaying; }
    void stopAllSound() override { record(QStringLiteral("stopAllSound")); }
    std::optional<QUrl> scriptsDirectoryURL() const override { return scripts; }

    bool ready = true;
    bool evaluatingRules = false;
    bool reachingBreakWindow = false;
    bool isReady() const override { return ready; }
    bool isEvaluatingRules() const override { return evaluatingRules; }
    bool isReachingBreakWindow() const override { return reachingBreakWindow; }
    // Flags come out as 1 or 0: a manual start of Walk without preview reads "requestStart Walk 1
    // 0".
    void requestStart(const BreakRef& b, bool manual, bool preview) override {
        record(QStringLiteral("requestStart %1 %2 %3").arg(nameOf(b)).arg(manual).arg(preview));
    }
    void stopBreak(qint64 choice) override { record(QStringLiteral("stopBreak %1").arg(choice)); }
    // The boundary line comes first and the work runs before this returns, so commands made inside
    // follow it in calls.
    void withBoundary(const BreakRef& b, const std::function<void()>& work) override {
        record(QStringLiteral("boundary %1").arg(nameOf(b)));
        work();
    }
    void runPass() override { record(QStringLiteral("runPass")); }

private:
    std::shared_ptr<SettingsBridge> settings_;
};

}  // namespace lumivex::testkit
