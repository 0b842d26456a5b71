// Every control of the settings window and the tray popup shows something: each button, tool button
// and menu item has text or a picture, a button that shows only a picture says what it does in its
// tool tip, and every symbol asked for on the way is one the program knows.
#include "core/widgets/SymbolIcons.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "core/widgets/tests/Faces.h"
#include "messages/MessagesManager.h"
#include "messages/pane/MessagesDetailController.h"
#include "rules/widgets/RulesDetailController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/SettingsWindowController.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

QStringList newUnknownSymbols(const QStringList& before) {
    QStringList added;
    for (const QString& name : zarvo_unknownSymbolsAsked())
        if (!before.contains(name)) added << name;
    return added;
}

// Whether the button shows a picture (or an arrow) and no words.
bool showsOnlyAPicture(const QAbstractButton* button) {
    const bool words = !button->text().trimmed().isEmpty();
    if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        if (button->icon().isNull() && tool->arrowType() == Qt::NoArrow) return false;
        Qt::ToolButtonStyle style = tool->toolButtonStyle();
        if (style == Qt::ToolButtonFollowStyle)
            style = Qt::ToolButtonStyle(tool->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
        return !words || style == Qt::ToolButtonIconOnly;
    }
    return qobject_cast<const QPushButton*>(button) && !button->icon().isNull() && !words;
}

// The buttons shown inside the root that show only a picture and have no tool tip to say what they do.
QStringList untoldPictures(const QWidget* root, const QString& where) {
    QStringList untold;
    if (!root) return untold;
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root) && showsOnlyAPicture(button) && button->toolTip().trimmed().isEmpty())
            untold << where + QStringLiteral(": a picture without a tool tip: ") + testkit::describeControl(button);
    return untold;
}

TEST(Faces, everyPanePageAndMenuOfTheSettingsWindowAndTheTrayPopup) {
    const QStringList unknownBefore = zarvo_unknownSymbolsAsked();
    SettingsFixture f({QStringLiteral("Eye Rest"), QStringLiteral("Micro")});
    // The shipped messages, as a new user meets them.
    QTemporaryDir group;
    auto messages = f.useMessages(group.path() + "/", QStringLiteral(LUMIVEX_RESOURCES));
    auto& window = f.open();
    window.resize(900, 640);
    QStringList faceless;
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    const auto look = [&](const QString& where) {
        f.settle();
        faceless << testkit::facelessControls(&window, where) << untoldPictures(&window, where);
        // Kept for a person to look at: faces are also a matter of taste.
        window.grab().save(folder + QStringLiteral("/faces-") + QString(where).replace(QLatin1Char(' '), QLatin1Char('-')) +
                           QStringLiteral(".png"));
    };
    for (const char* pane : {"generalDetail", "shortcutsDetail", "advancedDetail", "updateDetail", "activityDetail",
                             "messagesDetail"}) {
        f.sidebar().handleRowAction(QStringLiteral("select"), QLatin1String(pane), nullptr);
        look(QLatin1String(pane));
    }
    ASSERT_GE(messages->unreadCount(), 1);
    // The message the first launch delivers at once, opened.
    messages->selectMessage(QStringLiteral("lumivex.messages-intro"));
    look(QStringLiteral("a shipped message"));
    // The Rules pane with a rule of every kind, and its add menu.
    f.sidebar().handleRowAction(QStringLiteral("select"), RulesDetailController::identifier(), nullptr);
    f.settle();
    auto* rules = qobject_cast<RulesDetailController*>(window.detailContainer()->currentViewController());
    ASSERT_NE(rules, nullptr);
    for (const char* kind : {"calendar", "focus", "fullscreen", "screensaver", "sleep"}) rules->addRule(QLatin1String(kind), {});
    QMenu* addRuleMenu = rules->makeAddMenu();
    look(QStringLiteral("rules pane"));
    faceless << testkit::facelessControls(addRuleMenu, QStringLiteral("rules add menu"));

    f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("Eye Rest"))->info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(window.detailContainer()->currentViewController());
    ASSERT_NE(pane, nullptr);
    for (int segment = 0; segment < 5; ++segment) {
        pane->segment(segment)->click();
        look(QStringLiteral("break page %1").arg(segment));
    }
    // The Actions page with one action of every kind its add menu offers.
    auto* actions = qobject_cast<ActionsPageController*>(pane->pageController());
    ASSERT_NE(actions, nullptr);
    actions->makeAddMenu();
    faceless << testkit::facelessControls(actions->addMenu(), QStringLiteral("actions add menu"));
    int kinds = 0;
    for (QAction* action : actions->addMenu()->actions())
        if (action->data().typeId() == QMetaType::Int) {
            action->trigger();
            ++kinds;
        }
    EXPECT_GE(kinds, 7);
    look(QStringLiteral("actions page with every kind"));

    // The sidebar's menus, in the window and in the tray popup.
    for (QMenu* menu : {f.sidebar().actionMenu(), f.sidebar().pauseMenu(), f.sidebar().deferMenu(), f.sidebar().helpMenu()})
        faceless << testkit::facelessControls(menu, QStringLiteral("sidebar menu"));
    SidebarListController status(f.services);
    QWidget* popup = status.view();
    popup->resize(320, 500);
    popup->show();
    QApplication::processEvents();
    faceless << testkit::facelessControls(popup, QStringLiteral("tray popup"))
             << untoldPictures(popup, QStringLiteral("tray popup"));

    faceless.removeDuplicates();
    EXPECT_TRUE(faceless.isEmpty()) << faceless.join(QLatin1Char('\n')).toStdString();
    const QStringList unknown = newUnknownSymbols(unknownBefore);
    EXPECT_TRUE(unknown.isEmpty()) << "symbols the table does not know: " << unknown.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace lumivex
