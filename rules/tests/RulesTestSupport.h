/*
 * Builds the rules, applications and breaks that rule tests need, and a RulesManager that sees
 * only fakes. A test describes rules with RuleFields, passes them to RulesFixture, sets up the
 * fakes and then calls manager(), which creates the manager on first use. Whatever is handed over
 * through services() has to be in place before that call.
 */
#pragma once

#include "model/break/Break.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/Changes.h"
#include "rules/RulesManager.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/FakeScreens.h"
#include "platform/testing/VirtualClock.h"

#include "core/Interval.h"

namespace lumivex::testkit {

using Rule = Settings::Rules::Rule;

// The defaults make a complete, enabled rule, so a test names just the fields it is about.
struct RuleFields {
    Rule::Kind kind = Rule::Kind::sleep;
    Rule::Action action = Rule::Action::skip;
    Rule::Condition condition = Rule::Condition::conditionIs;
    QString location;
    Rule::State state = Rule::State::front;
    bool isEnabled = true;
    QString filter;
};

inline std::shared_ptr<Rule> makeRule(const RuleFields& fields) {
    auto rule = std::make_shared<Rule>();
    rule->kind = fields.kind;
    rule->action = fields.action;
    rule->condition = fields.condition;
    rule->location = fields.location;
    rule->state = fields.state;
    rule->isEnabled = fields.isEnabled;
    rule->filter = fields.filter;
    return rule;
}

// Without a name, localizedName keeps its default instead of becoming an empty string, so tests
// can cover programs that report none.
inline RunningApplication app(qint64 pid, const QString& path, const QString& name = QString()) {
    RunningApplication application;
    application.processIdentifier = pid;
    application.executablePath = path;
    if (!name.isEmpty()) application.localizedName = name;
    return application;
}

// A rules manager over fakes, with the rules given.
struct RulesFixture {
    // Clears the rules that new settings may bring along, so a test starts with none, and gives it
    // a single screen at the origin.
    RulesFixture() {
        settings->rules()->setItems({});
        screens->setScreens({ScreenDescription{QStringLiteral("DP-1"), {}, {}, {}, QRect(0, 0, 1440, 900)}});
    }
    // Replaces the whole list; rules from an earlier call do not stay.
    void setRules(std::initializer_list<RuleFields> rules) {
        Settings::Rules::RuleList list;
        for (const auto& fields : rules) list.append(makeRule(fields));
        settings->rules()->setItems(list);
    }
    std::shared_ptr<Break> breakDue(Date due, qint64 minutes) {
        auto made = std::make_shared<Break>();
        made->schedule()->setDurationInterval(std::make_shared<Interval>(minutes));
        made->state()->dates()->nextDue = due;
        return made;
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::shared_ptr<FakeApplicationSource> applications = std::make_shared<FakeApplicationSource>();
    std::shared_ptr<FakeWindowList> windows = std::make_shared<FakeWindowList>();
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<FakeEventStore> store = std::make_shared<FakeEventStore>();
    RulesManager::Services services() {
        // The callback holds its own reference to the store, so it does not depend on the fixture.
        return {clock, applications, windows, screens, [s = store] { return s; }, scripts};
    }
    // Null unless a test sets it. A helper assigned after the first manager() call does not reach
    // the manager, because services() is read once.
    std::shared_ptr<RulesScriptHelper> scripts;

    RulesManager& manager() {
        if (!manager_) manager_ = std::make_unique<RulesManager>(std::make_shared<SettingsBridge>(settings), services());
        return *manager_;
    }

private:
    // Declared last and so destroyed first, while the settings and fakes it was built on are still
    // held here.
    std::unique_ptr<RulesManager> manager_;
};

}  // namespace lumivex::testkit
