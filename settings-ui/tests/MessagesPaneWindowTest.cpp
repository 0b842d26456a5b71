// The Messages pane inside the settings window, over a real messages engine with a few messages:
// the sidebar lists it with its unread badge, and it shows the list, a message and an article.
#include "core/widgets/ZarvoContainerViewController.h"
#include "messages/MessagesManager.h"
#include "messages/pane/MessageDetailView.h"
#include "messages/pane/MessagesDetailController.h"
#include "messages/pane/MessagesIndexView.h"
#include "messages/pane/MessagesView.h"
#include "messages/tests/MessagesFixture.h"
#include "settings-ui/SettingsWindowController.h"
#include "settings-ui/base/SettingsDestinationManager.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

// Takes the pane from the catalog on disk to the screen: three messages are written to a file, the
// fixture's manager loads them, and the badge and pane are then read back after each selection.
// The steps build on each other, since the badge falls from 3 to 2 only because one message was
// opened in between.
TEST(MessagesPaneInWindow, theSidebarBadgeAndThePaneShowTheDeliveredMessages) {
    SettingsFixture f;
    QTemporaryDir dir;
    QList<MessagePublication> messages;
    // The order matters below: index 0 is "tip" and index 1 is "article", and those two get their
    // content by position. "news" keeps whatever content the helper gave it.
    for (const char* id : {"tip", "article", "news"}) {
        MessagePublication p = testkit::withDelivery(testkit::publication(id), MessageInitialDelivery::Behavior::immediate);
        messages << p;
    }
    messages[0].content = MessageContent{MessageContent::Kind::inlineText, "* Rest your eyes\nLook away _now_.", {}, {}};
    messages[1].content = MessageContent{MessageContent::Kind::wordpress, {}, 12, QUrl("https://www.zarvo.com/blog/12")};
    // The catalog has to be on disk before useMessages is given this directory, or there would be
    // nothing to count as unread.
    testkit::writeMessageFile(dir.path() + "/resources/MessagesCatalog.json", testkit::catalogOf(messages).encode());

    // The blog is out of reach here: the article shows its placeholder.
    auto manager = f.useMessages(dir.path() + "/group/", dir.path() + "/resources");
    ASSERT_EQ(manager->unreadCount(), 3);

    auto& window = f.open();
    window.resize(900, 640);
    // Reads the model's rows afresh at each call. A missing row gives -1, so it can't be mistaken
    // for a row with no unread messages.
    const auto badge = [&] {
        for (const auto& row : f.sidebar().sidebarContent()->model().rows())
            if (row.id == QStringLiteral("messagesDetail")) return row.badge;
        return qint64(-1);
    };
    EXPECT_EQ(badge(), 3);

    // Selects the pane by notification, the route other parts of the program can use; the end of
    // the test takes the sidebar's own row action instead.
    f.h.notifications->post(Notification{SettingsDestinationManager::selectSidebarItemNotification,
                                         std::any(QStringLiteral("messagesDetail")), nullptr, {}});
    f.settle();
    auto* pane = qobject_cast<MessagesDetailController*>(window.detailContainer()->currentViewController());
    ASSERT_TRUE(pane);
    MessagesIndexView* index = pane->messagesView()->index();
    ASSERT_EQ(index->cards().size(), 3);

    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    // QImage::save creates no directories, so the folder must exist before the first picture.
    QDir().mkpath(folder);
    const auto grab = [&](const QString& name) {
        f.settle();
        EXPECT_TRUE(window.grab().toImage().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };
    grab(QStringLiteral("messages-index"));

    manager->selectMessage(QStringLiteral("tip"));
    f.settle();
    ASSERT_TRUE(pane->isShowingMessage());
    // Opening "tip" marks it read: 3 unread less 1 leaves 2.
    EXPECT_EQ(badge(), 2);
    grab(QStringLiteral("messages-inline"));

    pane->showMessagesIndex();
    manager->selectMessage(QStringLiteral("article"));
    MessageDetailView* article = pane->messagesView()->detail();
    ASSERT_TRUE(article && article->isArticle());
    // The article's state changes asynchronously, so the event loop runs for up to 20 seconds
    // until the placeholder is due; a picture taken sooner could show the page still loading.
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return article->articleState() == QStringLiteral("unavailable"); }, 20000));
    grab(QStringLiteral("messages-article-placeholder"));

    // Choosing the sidebar item again goes back to the list.
    f.sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("messagesDetail"), nullptr);
    f.settle();
    // Both sides must let go of the message: the manager's selection and the view the pane shows.
    EXPECT_FALSE(manager->selectedMessageID());
    EXPECT_FALSE(pane->isShowingMessage());
}

}  // namespace
}  // namespace lumivex
