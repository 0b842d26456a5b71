#include "platform/testing/Printers.h"
#include "activity/CalendarManager.h"
#include "activity/widgets/CalendarPopup.h"
#include "model/settings/Rules.h"
#include "model/settings/SettingsBridge.h"
#include "platform/testing/FakeDesktopServices.h"
#include "rules/widgets/RulesDetailController.h"
#include "rules/widgets/RulesView.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using CalendarRule = Settings::Rules::Rule;

// A store of one calendar per chosen file, titled by the file's name; none chosen is no access.
std::shared_ptr<EventStore> openRulesCalendars(const QStringList& paths) {
    auto store = std::make_shared<testkit::FakeEventStore>();
    store->access = {!paths.isEmpty(), std::nullopt};
    for (const QString& path : paths)
        store->addCalendar({path, QFileInfo(path).completeBaseName(), QStringLiteral("Default"), QStringLiteral("#336699")});
    return store;
}

// A Rules pane over calendars read from files the test chooses through the replaced dialog.
struct RulesCalendarFiles : ::testing::Test {
    RulesCalendarFiles() {
        defaults = std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        calendars->setQueue(ctx.queue);
        calendars->setCalendarFilesHandling(defaults, openRulesCalendars);
        calendarPopup::setFilesChooser([this](QWidget* parent, const QString& directory) {
            dialogs << directory;
            parents << parent;
            // What the dialog's own event loop lets happen meanwhile: the list's refresh and deletions.
            ctx.queue->advance(0.5);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return answer;
        });
    }
    ~RulesCalendarFiles() override { calendarPopup::setFilesChooser({}); }

    Settings::Rules& rules() { return *ctx.host.settingsBridge->document()->rules(); }
    QComboBox* menu() {
        auto* view = qobject_cast<RulesView*>(pane->rulesHostView());
        return view ? view->findChild<QComboBox*>(QStringLiteral("calendarMenu")) : nullptr;
    }
    QStringList items() {
        QStringList out;
        if (QComboBox* m = menu())
            for (int i = 0; i < m->count(); ++i) out << m->itemText(i);
        return out;
    }
    // Picks the item as a user would, then lets the pane and the calendars answer.
    void choose(const QString& title) {
        QComboBox* m = menu();
        ASSERT_TRUE(m);
        const int index = m->findText(title);
        ASSERT_GE(index, 0) << title.toStdString() << " in " << items().join(QLatin1String(" | ")).toStdString();
        m->setCurrentIndex(index);
        emit m->activated(index);
        ctx.queue->advance(1);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The calendar rule's calendar, as stored.
    QString location() {
        for (const auto& rule : rules().items())
            if (rule->kind == CalendarRule::Kind::calendar) return rule->location;
        return QStringLiteral("(none)");
    }
    QString idOf(const QString& title) {
        for (const auto& calendar : calendars->store()->calendars())
            if (calendar.title == title) return calendar.calendarIdentifier;
        return {};
    }

    QTemporaryDir dir;
    QTemporaryDir other;
    testkit::SettingsTestContext ctx;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<CalendarManager> calendars = std::make_shared<CalendarManager>(openRulesCalendars({}), ctx.clock);
    std::unique_ptr<RulesDetailController> pane;
    QStringList answer;
    QStringList dialogs;
    QList<QWidget*> parents;
};

TEST_F(RulesCalendarFiles, ANewCalendarRuleAddsTwoFilesFromItsMenuAndTakesOneAway) {
    const QString team = dir.filePath(QStringLiteral("Team.ics"));
    const QString home = other.filePath(QStringLiteral("Home.ics"));
    pane = std::make_unique<RulesDetailController>(ctx.context, calendars, nullptr);
    pane->view()->resize(700, 480);
    pane->addRule(QStringLiteral("calendar"), QString());
    ctx.queue->advance(0.1);
    ASSERT_EQ(items(), QStringList{calendarPopup::addCalendarFilesTitle});

    // The first file: the dialog opens over the pane's window at home, and the rule takes the calendar.
    answer = {team};
    choose(calendarPopup::addCalendarFilesTitle);
    EXPECT_EQ(dialogs, QStringList{QDir::homePath()});
    EXPECT_EQ(parents.value(0), pane->view()->window());
    EXPECT_EQ(location(), idOf(QStringLiteral("Team")));
    EXPECT_EQ(items(), (QStringList{QStringLiteral("Team"), calendarPopup::addCalendarFilesTitle, QStringLiteral("Remove “Team.ics”")}));
    EXPECT_EQ(menu()->currentText(), QStringLiteral("Team"));

    // A second one from another folder: the dialog starts beside the first; the rule keeps its calendar.
    answer = {home};
    choose(calendarPopup::addCalendarFilesTitle);
    EXPECT_EQ(dialogs.value(1), dir.path());
    EXPECT_EQ(CalendarManager::calendarFiles(*defaults), (QStringList{team, home}));
    EXPECT_EQ(items(), (QStringList{QStringLiteral("Home"), QStringLiteral("Team"), calendarPopup::addCalendarFilesTitle,
                                    QStringLiteral("Remove “Team.ics”"), QStringLiteral("Remove “Home.ics”")}));
    EXPECT_EQ(menu()->currentText(), QStringLiteral("Team"));

    // Cancelled: the menu still shows the rule's calendar.
    answer.clear();
    choose(calendarPopup::addCalendarFilesTitle);
    EXPECT_EQ(menu()->currentText(), QStringLiteral("Team"));
    EXPECT_EQ(location(), idOf(QStringLiteral("Team")));

    // The rule's file taken away: the rule keeps its choice and its menu warns.
    const QString teamId = location();
    choose(QStringLiteral("Remove “Team.ics”"));
    EXPECT_EQ(CalendarManager::calendarFiles(*defaults), QStringList{home});
    EXPECT_EQ(location(), teamId);
    EXPECT_EQ(menu()->currentIndex(), -1);
    EXPECT_EQ(menu()->placeholderText(), calendarPopup::warningTitle);
    EXPECT_EQ(items(), (QStringList{QStringLiteral("Home"), calendarPopup::addCalendarFilesTitle, QStringLiteral("Remove “Home.ics”")}));
    EXPECT_EQ(dialogs.size(), 3);
}

}  // namespace
}  // namespace lumivex
