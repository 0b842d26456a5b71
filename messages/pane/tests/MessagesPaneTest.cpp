/*
 * Drives the messages pane end to end and checks the widgets against the manager's records. page()
 * builds the manager, the context and the controller from the fixture's clock, queue, timers and
 * defaults, and the helpers that read the pane dereference that controller, so they may run only
 * after it. A test then acts through clicks, keys, wheel events, notifications or the manager's
 * selection, and the pane is expected to follow. Effects that would leave the pane, such as
 * opening a link, a settings destination or a web page, land in lists and logs the test reads
 * back. A replacement for the document views must be set before page(), while the motion setting
 * is a shared object that can change at any time.
 */
#include "messages/pane/MessageActionsView.h"
#include "messages/pane/MessageArticleModel.h"
#include "messages/pane/MessageDetailView.h"
#include "messages/pane/MessageIconView.h"
#include "messages/pane/MessagesDetailController.h"
#include "messages/pane/MessagesIndexView.h"
#include "messages/pane/MessagesView.h"
#include "messages/pane/tests/PaneDoubles.h"
#include "messages/tests/MessagesFixture.h"
#include "platform/testing/EventLoop.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using namespace testkit;

// Immediate delivery puts the messages in the index by the time page() returns, with no need to
// move the clock.
MessagePublication paneMessage(const QString& id) {
    return withDelivery(publication(id), MessageInitialDelivery::Behavior::immediate);
}

// The caller adds what the kind needs: a value for a survey response, a destination for settings,
// a url for an external action.
MessageAction paneAction(const QString& id, MessageAction::Kind kind, const QString& title) {
    MessageAction action;
    action.id = id;
    action.kind = kind;
    action.title = title;
    return action;
}

// Three delivered messages (listed newest catalog position first: "plain", "article", "inline") and
// a pane over them in its own window, without sliding unless a test turns motion on.
class MessagesPaneTest : public MessagesFixture {
protected:
    // Covers three kinds of content, inline text, a WordPress post and an external link, and both
    // kinds of action group. Many tests rely on these ids, titles and the order.
    static MessageCatalog paneCatalog() {
        MessagePublication inlined = paneMessage("inline");
        inlined.title = QString::fromUtf8("Café tips");
        inlined.preview = "A short preview";
        // A heading line and a link in braces. Rendered, this must read "Head" and "Read more",
        // without the star, the braces or the address.
        inlined.content = MessageContent{MessageContent::Kind::inlineText, "* Head\nRead {more -> https://a.example}", {}, {}};
        MessageActionGroup survey;
        survey.kind = MessageActionGroup::Kind::singleChoice;
        survey.prompt = "Do you like it?";
        survey.confirmation = "Thanks!";
        survey.actions = {paneAction("yes", MessageAction::Kind::surveyResponse, "Yes"),
                          paneAction("no", MessageAction::Kind::surveyResponse, "No")};
        // The value is what the record keeps, the title is what the user sees. They differ in case
        // here, so a mix-up shows: "no" is stored, "Selected: No" is displayed.
        survey.actions[0].value = "yes";
        survey.actions[1].value = "no";
        inlined.actionGroup = survey;

        MessagePublication article = paneMessage("article");
        // The 5 is the post's number: the load asks the server for /blog/wp-json/wp/v2/posts/5,
        // with the /blog part taken over from this address.
        article.content = MessageContent{MessageContent::Kind::wordpress, {}, 5, QUrl("https://www.zarvo.com/blog/5")};
        MessageActionGroup links;
        links.kind = MessageActionGroup::Kind::independent;
        links.actions = {paneAction("open", MessageAction::Kind::settings, "Options"),
                         paneAction("web", MessageAction::Kind::external, "Web")};
        links.actions[0].destination = "settings.options.general";
        links.actions[1].url = QUrl("HTTPS://www.example.com/x");
        article.actionGroup = links;

        MessagePublication plain = paneMessage("plain");
        // Title and preview look like HTML, so a label that interprets mark-up would be found out.
        plain.title = "<b>Bold</b>";
        plain.preview = "<img src=x.png>";
        plain.content = MessageContent{MessageContent::Kind::external, {}, {}, QUrl("https://www.example.com")};
        return catalogOf({inlined, article, plain});
    }

    // The callbacks capture the fixture and write to its members, so the controller that holds
    // them must be gone before the fixture is.
    MessagesPaneServices services(std::shared_ptr<MessagesManager> manager) {
        MessagesPaneServices s;
        s.manager = std::move(manager);
        s.timers = timers;
        s.reducedMotion = motion;
        s.openDestination = [this](const QString& path) {
            // The choice is on record before its effect starts.
            const auto record = paneManager->deliveredMessageForID("article");
            // The suffix freezes the state of the record at the moment of the call. Checking the
            // record afterwards could not tell whether it was written before or after the
            // destination opened.
            destinations << path + (record && record->selectedActionIDs.contains("open") ? " recorded" : " unrecorded");
        };
        s.openLink = [this](const QUrl& url) { links << url; };
        // Read once, while page() runs: a factory assigned later has no effect on this pane.
        s.makeDocumentView = makeDocumentView ? makeDocumentView : recordingDocumentViews(documents);
        return s;
    }

    // The reference stays valid until TearDown or another page() call replaces the controller.
    MessagesDetailController& page(const MessageCatalog& catalog = paneCatalog()) {
        // The manager comes first, because services() hands it to the controller and
        // openDestination reads it through this member.
        paneManager = prepared(catalog);
        context = SettingsContext::make(&host, queue, clock, defaults, center);
        controller = std::make_unique<MessagesDetailController>(context, services(paneManager));
        controller->view()->resize(700, 500);
        controller->view()->show();
        // Qt reports a focus widget only inside the active window, and the Ctrl+F test asks for
        // it.
        QApplication::setActiveWindow(controller->view());
        return *controller;
    }
    MessagesIndexView& index() { return *controller->messagesView()->index(); }
    // The ids in the order of the cards, so one comparison checks both the filter and the sorting.
    QStringList listed() {
        QStringList ids;
        for (MessageCard* card : index().cards()) ids << card->identifier();
        return ids;
    }
    // Null when the index has no such card. It searches afresh on each call, so tests need not
    // keep a card pointer across a change of the index.
    MessageCard* card(const QString& id) {
        for (MessageCard* c : index().cards())
            if (c->identifier() == id) return c;
        return nullptr;
    }
    // Null while the index is showing. Another selection can bring another detail, so fetch it
    // again after changing the selection.
    MessageDetailView* detail() { return controller->messagesView()->detail(); }
    // Stands for the state of the header: 44 wide over the index, 94 with the back label over a
    // message.
    int headerWidth() { return controller->optionsButton()->width(); }

    void TearDown() override {
        // The pane goes first, while the manager and the fixture's services it was built on are
        // still there.
        controller.reset();
        paneManager.reset();
        MessagesFixture::TearDown();
    }

    // Motion is reduced by default, so switching between index and detail ends at once and tests
    // can check the result without waiting.
    std::shared_ptr<FixedReducedMotion> motion = std::make_shared<FixedReducedMotion>(true);
    // Shared with the recording views, so the pages can still be read after a detail and its view
    // are gone.
    std::shared_ptr<RecordingDocumentView::Log> documents = std::make_shared<RecordingDocumentView::Log>();
    // Empty means the recording views that write to documents.
    WebDocumentViewFactory makeDocumentView;
    // The context is given a pointer to this host. Declared before it, the host is destroyed after
    // it.
    RecordingSettingsHost host;
    std::shared_ptr<SettingsContext> context;
    std::shared_ptr<MessagesManager> paneManager;
    std::unique_ptr<MessagesDetailController> controller;
    QStringList destinations;
    QList<QUrl> links;
};

TEST_F(MessagesPaneTest, ACardClickSelectsReadsAndShowsTheMessage) {
    auto& pane = page();
    // A catalog that failed to load would stop the test here, with the manager's own error in the
    // output.
    ASSERT_EQ(paneManager->deliveredMessages().size(), 3) << paneManager->lastErrorMessage().value_or("-").toStdString();
    EXPECT_EQ(listed(), (QStringList{"plain", "article", "inline"}));
    EXPECT_TRUE(card("inline")->showsUnreadMark());
    EXPECT_FALSE(pane.isShowingMessage());
    EXPECT_EQ(pane.optionsButton()->toolTip(), MessagesDetailController::optionsToolTip);
    EXPECT_EQ(headerWidth(), 44);

    QTest::mouseClick(card("inline"), Qt::LeftButton);
    EXPECT_EQ(paneManager->selectedMessageID(), "inline");
    EXPECT_TRUE(paneManager->deliveredMessageForID("inline")->readDate);
    // Takes the last two events, so whatever was logged before the click does not matter. Opening
    // must come before reading.
    EXPECT_EQ(analytics->kinds().mid(analytics->kinds().size() - 2), (QStringList{"opened@inline", "read@inline"}))
        << analytics->kinds().join(" ").toStdString();
    EXPECT_TRUE(pane.isShowingMessage());
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->identifier(), "inline");
    EXPECT_EQ(headerWidth(), 94);
    EXPECT_EQ(pane.optionsButton()->text(), "Messages");
    EXPECT_EQ(pane.optionsButton()->toolTip(), MessagesDetailController::backToolTip);
    // isHidden() asks whether the field itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(pane.searchField()->isHidden());
    // Header, the rendered body (a heading and a link) and the survey.
    EXPECT_EQ(detail()->titleLabel()->text(), QString::fromUtf8("Café tips"));
    ASSERT_TRUE(detail()->markBody());
    EXPECT_EQ(detail()->markBody()->toPlainText(), "Head\nRead more");

    // The back button acts on release and brings the index back.
    QTest::mouseClick(pane.optionsButton(), Qt::LeftButton);
    // Going back must clear the selection in the manager too, not just swap the views. The read
    // date stays, so the unread mark does not return.
    EXPECT_FALSE(paneManager->selectedMessageID());
    EXPECT_FALSE(pane.isShowingMessage());
    EXPECT_FALSE(detail());
    EXPECT_EQ(headerWidth(), 44);
    EXPECT_FALSE(pane.searchField()->isHidden());
    EXPECT_FALSE(card("inline")->showsUnreadMark());
}

TEST_F(MessagesPaneTest, TheHeaderFollowsTheRecordNotTheCallback) {
    auto& pane = page();
    // A card whose record the engine dropped meanwhile: the index stays, and so does the header.
    pane.messagesView()->openFromIndex("dropped");
    EXPECT_FALSE(pane.isShowingMessage());
    EXPECT_EQ(headerWidth(), 44);
    EXPECT_FALSE(detail());
    // A show-detail request names a message: detail and header follow; other objects do nothing.
    center->post(Notification{MessagesManager::shouldShowDetailNotification, std::any(42), nullptr, {}});
    EXPECT_FALSE(pane.isShowingMessage());
    center->post(Notification{MessagesManager::shouldShowDetailNotification, std::any(QString("plain")), nullptr, {}});
    EXPECT_TRUE(pane.isShowingMessage());
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->identifier(), "plain");
    // Catalog texts show as typed, never as mark-up.
    EXPECT_EQ(detail()->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(detail()->titleLabel()->text(), "<b>Bold</b>");
    ASSERT_TRUE(detail()->previewBody());
    EXPECT_EQ(detail()->previewBody()->textFormat(), Qt::PlainText);
    EXPECT_EQ(detail()->previewBody()->text(), "<img src=x.png>");
    EXPECT_FALSE(detail()->markBody());
    // A request for a message the store lacks leaves the index.
    center->post(Notification{MessagesManager::shouldShowDetailNotification, std::any(QString("unknown")), nullptr, {}});
    // "plain" was showing a moment ago, so the unknown id also has to take that message away.
    EXPECT_FALSE(pane.isShowingMessage());
    EXPECT_FALSE(detail());
}

TEST_F(MessagesPaneTest, SearchIgnoresCaseAndAccentsAndKeepsTheOrder) {
    auto& pane = page();
    // "CAFE" has to find "Café tips", which takes folding of both case and accent.
    pane.searchField()->setText("CAFE");
    EXPECT_EQ(paneManager->searchQuery(), "CAFE");
    EXPECT_EQ(listed(), QStringList{"inline"});
    // The article is the one message here that keeps the title publication() gave it, so this text
    // must match it alone.
    pane.searchField()->setText("title of a");
    EXPECT_EQ(listed(), (QStringList{"article"}));
    pane.searchField()->setText("");
    EXPECT_EQ(listed(), (QStringList{"plain", "article", "inline"}));
    pane.searchField()->setText("nothing like it");
    EXPECT_TRUE(index().showsEmptyState());
    // A search without hits has its own title and symbol, distinct from those of an empty message
    // list.
    EXPECT_EQ(index().emptyTitle()->text(), "No Messages Found");
    EXPECT_EQ(index().emptySymbol(), "magnifyingglass");
    // A search set elsewhere reaches the field with the next change notification.
    paneManager->setSearchQuery("tips");
    center->post(SidebarMessages::didChangeNotification);
    EXPECT_EQ(pane.searchField()->text(), "tips");
}

TEST_F(MessagesPaneTest, WithoutMessagesTheIndexSaysNoneYet) {
    // An empty catalog and no search: the same empty state appears, with the other wording.
    page(catalogOf({}));
    EXPECT_TRUE(index().showsEmptyState());
    EXPECT_EQ(index().emptyTitle()->text(), "No Messages Yet");
    EXPECT_EQ(index().emptySymbol(), "message");
    EXPECT_EQ(index().emptyDescription()->text(),
              "Helpful tips and announcements will appear here after they are delivered.");
}

TEST_F(MessagesPaneTest, ActionsRecordTheChoiceBeforeTheirEffect) {
    page();
    paneManager->setSelectedMessageID("inline");
    ASSERT_TRUE(detail());
    // This pointer is used again after the click, so answering must change the contents of this
    // view in place and not replace the view.
    MessageActionsView* survey = detail()->actions();
    ASSERT_TRUE(survey);
    EXPECT_TRUE(survey->isHorizontal());
    EXPECT_EQ(survey->promptLabel()->text(), "Do you like it?");
    ASSERT_EQ(survey->buttons().size(), 2);
    // Buttons follow the order of the actions, so index 1 is "No".
    QTest::mouseClick(survey->buttons()[1], Qt::LeftButton);
    // The answer replaces the buttons at once.
    EXPECT_EQ(paneManager->deliveredMessageForID("inline")->surveyResponse, "no");
    ASSERT_TRUE(survey->answeredLabel());
    EXPECT_EQ(survey->answeredLabel()->text(), "Selected: No");
    EXPECT_EQ(survey->confirmationLabel()->text(), "Thanks!");
    EXPECT_TRUE(survey->buttons().isEmpty());

    paneManager->setSelectedMessageID("article");
    ASSERT_TRUE(detail());
    MessageActionsView* actions = detail()->actions();
    ASSERT_TRUE(actions);
    // A catalog never holds an http action, but one that slipped through would still not open.
    MessageAction plainWeb = paneAction("plainweb", MessageAction::Kind::external, "Plain web");
    plainWeb.url = QUrl("http://www.example.com/x");
    // A copy, so the loop does not walk the record's own list while perform() adds choices to that
    // record.
    const QList<MessageAction> choices = paneManager->deliveredMessageForID("article")->publication.actionGroup->actions;
    for (const MessageAction& action : choices) actions->perform(action);
    // Calls perform() directly, as an action outside the group has no button to click.
    actions->perform(plainWeb);
    EXPECT_EQ(destinations, QStringList{"settings.options.general recorded"});
    // The capital scheme opens; http does not, but is still recorded.
    EXPECT_EQ(links, QList<QUrl>{QUrl("https://www.example.com/x")});
    // Ids are kept in the order performed, including one that is not part of the group and whose
    // link did not open.
    EXPECT_EQ(paneManager->deliveredMessageForID("article")->selectedActionIDs, (QStringList{"open", "web", "plainweb"}));
    // An independent group keeps its buttons, and a second click acts again.
    EXPECT_EQ(actions->buttons().size(), 2);
    actions->perform(choices[0]);
    EXPECT_EQ(destinations.size(), 2);
}

TEST_F(MessagesPaneTest, TheArticleAreaFollowsItsLoad) {
    // The answer must be in place before the message is selected, since showing the article starts
    // the load.
    server.answer("/blog/wp-json/wp/v2/posts/5?_fields=content", {500, "", {}, false});
    page();
    paneManager->setSelectedMessageID("article");
    ASSERT_TRUE(detail() && detail()->isArticle());
    // Nothing loaded yet: the placeholder's own line.
    EXPECT_EQ(detail()->articleState(), "unavailable");
    EXPECT_EQ(detail()->unavailableDescriptionLabel()->text(), MessageDetailView::unavailableDescription);
    QApplication::processEvents();
    // Showing it reads it, and the load is under way.
    EXPECT_TRUE(paneManager->deliveredMessageForID("article")->readDate);
    EXPECT_EQ(detail()->articleState(), "loading");
    ASSERT_TRUE(pump([&] { return detail()->articleState() != "loading"; }));
    EXPECT_EQ(detail()->articleState(), "unavailable");
    // The same state as before the load but with another description, so the text tells a failed
    // load from one not yet begun.
    EXPECT_EQ(detail()->unavailableDescriptionLabel()->text(), HttpsClient::badServerResponseDescription);

    server.answer("/blog/wp-json/wp/v2/posts/5?_fields=content", {200, R"({"content":{"rendered":"<p>Post</p>"}})", {}, false});
    // Leaving and selecting again is what makes a second load, which now gets the 200 answer.
    controller->showMessagesIndex();
    paneManager->setSelectedMessageID("article");
    ASSERT_TRUE(pump([&] { return detail()->articleState() == "article"; }));
    ASSERT_EQ(documents->pages.size(), 1);
    // The post's HTML arrives wrapped in a whole page, so this looks for the body and not for an
    // exact match.
    EXPECT_TRUE(documents->pages[0].contains("<body><p>Post</p></body>"));
    EXPECT_EQ(documents->bases[0].toString(), server.url("/"));
    // Plays two link clicks inside the article. The http one must be dropped, so links holds just
    // the https address.
    documents->callbacks.linkClicked(QUrl("http://www.example.com/"));
    documents->callbacks.linkClicked(QUrl("https://www.example.com/more"));
    EXPECT_EQ(links, QList<QUrl>{QUrl("https://www.example.com/more")});
}

// The web view comes when the web module is in: until then the article is still loading, and a
// detail gone by then gets none.
TEST_F(MessagesPaneTest, TheArticleWaitsForItsWebViewAndADetailGoneMeanwhileGetsNone) {
    server.answer("/blog/wp-json/wp/v2/posts/5?_fields=content", {200, R"({"content":{"rendered":"<p>Post</p>"}})", {}, false});
    LateDocumentViews views;
    // Must come before page(), which reads the factory.
    makeDocumentView = views.factory();
    page();
    paneManager->setSelectedMessageID("article");
    // Waits until the post itself has arrived, so that the view is the one thing still
    // outstanding.
    ASSERT_TRUE(pump([&] { return detail() && detail()->article() && detail()->article()->html(); }));
    // Gives a page that wrongly loads early the time to show up. Without this wait, the checks for
    // nothing would pass too soon.
    runEventLoopFor(50);
    EXPECT_EQ(detail()->articleState(), "loading");
    EXPECT_TRUE(views.log->pages.isEmpty());
    ASSERT_EQ(views.asked->size(), 1);

    views.deliver();
    EXPECT_EQ(detail()->articleState(), "article");
    // The state changes as the view is delivered, but the page may reach it a little later, hence
    // the wait.
    ASSERT_TRUE(pump([&] { return views.log->pages.size() == 1; }));
    EXPECT_TRUE(views.log->pages[0].contains("<body><p>Post</p></body>"));

    // Away and back: a new view is asked for, and the detail goes before it comes.
    controller->showMessagesIndex();
    paneManager->setSelectedMessageID("article");
    // deliver() emptied the list of requests, so the count starts from zero and 1 means a new
    // request.
    ASSERT_TRUE(pump([&] { return views.asked->size() == 1; }));
    controller->showMessagesIndex();
    // The first of the pair is a QPointer to the owner, which turns null once the detail is really
    // destroyed. Delivering earlier would test a detail that is still alive.
    ASSERT_TRUE(pump([&] { return !views.asked->first().first; }));
    views.deliver();
    runEventLoopFor(50);
    // Still the one view from the first visit: the second request was skipped because its owner
    // had gone.
    EXPECT_EQ(views.made, 1);
    EXPECT_EQ(views.log->pages.size(), 1);
}

TEST_F(MessagesPaneTest, OptionsMenuShowsTheStateAndTogglesWriteTheDefaults) {
    auto& pane = page();
    // Writes a menu as strings to compare in one go. A checked but greyed entry reads "Show
    // Messages During Breaks on disabled".
    auto titles = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? "-" : a->text() + (a->isChecked() ? " on" : "") + (a->isEnabled() ? "" : " disabled"));
        return out;
    };
    // The caller owns the menu. It is built anew after each change below, so that the entries are
    // compared with the current state.
    std::unique_ptr<QMenu> menu(pane.makeOptionsMenu());
    EXPECT_EQ(titles(menu.get()), (QStringList{"Mark All as Read", "-", "Receive Messages from Zarvo on",
                                               "Show Messages During Breaks on", "Include Promotional Messages on"}));
    // A value of another type reads as on, so the toggle writes off.
    defaults->setObject(QString("yes"), MessagesManager::showPromotionsKey);
    const int before = changes;
    // The separator counts as an action, so index 2 is the entry for receiving messages.
    menu->actions()[2]->trigger();
    EXPECT_EQ(defaults->objectForKey(MessagesManager::receiveKey), QVariant(false));
    // One toggle must give exactly one change notice, neither none nor two.
    EXPECT_EQ(changes, before + 1);
    menu.reset(pane.makeOptionsMenu());
    // With receiving off, the two entries below it are greyed but keep their check marks, so the
    // user's choices are not lost.
    EXPECT_EQ(titles(menu.get()), (QStringList{"Mark All as Read", "-", "Receive Messages from Zarvo",
                                               "Show Messages During Breaks on disabled",
                                               "Include Promotional Messages on disabled"}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(paneManager->unreadCount(), 0);
    menu.reset(pane.makeOptionsMenu());
    EXPECT_FALSE(menu->actions()[0]->isEnabled());

    // The button pops a menu up just below itself as the mouse goes down.
    QTest::mousePress(pane.optionsButton(), Qt::LeftButton);
    ASSERT_TRUE(pane.lastMenu());
    EXPECT_TRUE(pane.lastMenu()->isVisible());
    // Compares screen positions: the top of the menu may not lie above the bottom edge of the
    // button.
    EXPECT_GE(pane.lastMenu()->pos().y(), pane.optionsButton()->mapToGlobal(QPoint(0, pane.optionsButton()->height())).y());
    pane.lastMenu()->close();
    QTest::mouseRelease(pane.optionsButton(), Qt::LeftButton);
}

TEST_F(MessagesPaneTest, CtrlFAndEscapeOnlyInThePanesWindow) {
    auto& pane = page();
    QWidget other;
    // A field in a second top-level window of the same program, to show that the pane's keys stop
    // at its own window.
    auto* otherField = new QLineEdit(&other);
    other.show();
    paneManager->setSelectedMessageID("plain");
    ASSERT_TRUE(pane.isShowingMessage());

    // Ctrl+F in another window of the program is that window's.
    QTest::keyClick(otherField, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(pane.isShowingMessage());
    // In the pane's window: back to the index, the cursor in the search. Shift+Ctrl+F is not ours.
    QTest::keyClick(detail(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(pane.isShowingMessage());
    QTest::keyClick(detail(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(pane.isShowingMessage());
    EXPECT_EQ(QApplication::focusWidget(), pane.searchField());

    // Escape clears a search being typed, and nothing else.
    QTest::keyClicks(pane.searchField(), "tip");
    EXPECT_EQ(paneManager->searchQuery(), "tip");
    // The search has text at this point, so an Escape taken from the wrong window would be seen to
    // clear it.
    QTest::keyClick(otherField, Qt::Key_Escape);
    EXPECT_EQ(paneManager->searchQuery(), "tip");
    QTest::keyClick(pane.searchField(), Qt::Key_Escape);
    EXPECT_EQ(pane.searchField()->text(), "");
    EXPECT_EQ(paneManager->searchQuery(), "");
    // Calls the handler directly because its result matters: false leaves Escape to others once
    // the search is empty.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(pane.handleKey(pane.searchField(), &escape));

    // Hidden, the pane takes no keys at all.
    pane.view()->hide();
    // The key filter comes and goes with the view's visibility, so a hidden pane cannot take
    // Ctrl+F from the rest of the program.
    EXPECT_FALSE(pane.hasKeyFilter());
    pane.view()->show();
    EXPECT_TRUE(pane.hasKeyFilter());
}

TEST_F(MessagesPaneTest, TheTestingLabelAndItsTimer) {
    auto& pane = page();
    EXPECT_TRUE(pane.testingLabel()->isHidden());
    ASSERT_TRUE(paneManager->handleTestingURL(QUrl("lumivex://messages/testing-mode")));
    center->post(SidebarMessages::didChangeNotification);
    EXPECT_FALSE(pane.testingLabel()->isHidden());
    EXPECT_EQ(pane.testingLabel()->text(), "TESTING");
    // Without a time scale the label is a fixed word, so there is nothing for a timer to refresh.
    EXPECT_FALSE(pane.hasTestingTimer());

    ASSERT_TRUE(paneManager->handleTestingURL(QUrl("lumivex://messages/time-scale?secondsPerDay=60")));
    // Sets the state it already has, which refreshes the header and leaves the shown view as it
    // is.
    pane.setShowingMessage(pane.isShowingMessage());
    ASSERT_TRUE(pane.hasTestingTimer());
    EXPECT_EQ(pane.testingLabel()->text(), "Mar 10, 2026");
    EXPECT_EQ(pane.testingLabel()->accessibleName(), "Simulated Messages date: Mar 10, 2026");
    // A simulated day passes each real minute; the timer shows it.
    clock->advance(60);
    queue->runPending();
    EXPECT_EQ(pane.testingLabel()->text(), "Mar 11, 2026");
    // Out of its window the timer stops.
    pane.view()->hide();
    EXPECT_FALSE(pane.hasTestingTimer());
    // Counts the timers of the whole fixture, so one left running under another name would show as
    // well.
    EXPECT_EQ(timers->activeTimerCount(), 0);
}

TEST_F(MessagesPaneTest, ASwipeBackReturnsToTheIndex) {
    auto& pane = page();
    paneManager->setSelectedMessageID("plain");
    ASSERT_TRUE(pane.isShowingMessage());
    // Events go to a label deep inside the detail, as a real swipe would, so the pane has to catch
    // them on the way up.
    QWidget* inside = detail()->previewBody();
    const QPointF at(10, 10);
    auto wheel = [&](Qt::ScrollPhase phase, QPoint pixels) {
        QWheelEvent event(at, inside->mapToGlobal(at), pixels, pixels, Qt::NoButton, Qt::NoModifier, phase, false);
        return QApplication::sendEvent(inside, &event);
    };
    // Mostly vertical: scrolls.
    wheel(Qt::ScrollBegin, {});
    // 60 down against 5 across, so the gesture counts as scrolling and the message stays.
    wheel(Qt::ScrollUpdate, {-5, -60});
    wheel(Qt::ScrollEnd, {});
    EXPECT_TRUE(pane.isShowingMessage());
    wheel(Qt::ScrollBegin, {});
    // Adds up to 400 across against 10 down. The new begin phase starts a fresh gesture, so
    // nothing from the scroll above counts towards it.
    wheel(Qt::ScrollUpdate, {-300, 10});
    wheel(Qt::ScrollUpdate, {-100, 0});
    wheel(Qt::ScrollEnd, {});
    EXPECT_FALSE(pane.isShowingMessage());
    EXPECT_FALSE(paneManager->selectedMessageID());
}

TEST_F(MessagesPaneTest, IndexAndDetailSlideUnlessMotionIsReduced) {
    // Set before page() here and changed again below while the pane is alive: the setting is read
    // for each move, not once.
    motion->setReduce(false);
    auto& pane = page();
    paneManager->setSelectedMessageID("plain");
    EXPECT_TRUE(pane.messagesView()->isAnimating());
    ASSERT_TRUE(pump([&] { return !pane.messagesView()->isAnimating(); }, 2000));
    // After the slide the detail must fill the pane exactly, with no offset left over, and the
    // index must be hidden beneath it.
    EXPECT_EQ(detail()->geometry(), pane.messagesView()->rect());
    EXPECT_TRUE(index().isHidden());
    motion->setReduce(true);
    pane.showMessagesIndex();
    EXPECT_FALSE(pane.messagesView()->isAnimating());
    EXPECT_FALSE(index().isHidden());
}

TEST_F(MessagesPaneTest, OnlyCardsInViewReadTheirIcons) {
    QList<MessagePublication> many;
    DeliveredMessageStore store;
    for (int i = 0; i < 40; ++i) {
        // Pads the number to two digits, giving ids from m00 to m39.
        many << publication(QString("m%1").arg(i, 2, 10, QChar('0')));
        // Each record is one second older than the one before, so the order is definite, with m00
        // the newest and m39 the oldest.
        store.records.insert(many.last().id, DeliveredMessage::delivered(many.last(), clock->now().addingTimeInterval(-i)));
    }
    // These messages are not set to immediate delivery. The stored records make them delivered, so
    // the file must exist before page() prepares the manager.
    writeMessageFile(messagesFolder() + "/Delivered.json", store.encode());
    auto& pane = page(catalogOf(many));
    // Small enough that most of the 40 rows lie outside the viewport.
    pane.view()->resize(500, 300);
    QApplication::processEvents();
    // Paints right away, so the first card has been drawn by the time its icon is checked.
    pane.view()->repaint();
    const auto cards = index().cards();
    ASSERT_EQ(cards.size(), 40);
    EXPECT_TRUE(cards.first()->icon()->hasLoaded());
    EXPECT_FALSE(cards.last()->icon()->hasLoaded());
    // Going back from a message far down centres its row.
    paneManager->setSelectedMessageID("m30");
    pane.showMessagesIndex();
    QScrollArea* scroll = index().scrollArea();
    MessageCard* row = card("m30");
    ASSERT_TRUE(row);
    // The row's centre in viewport coordinates, which takes the scroll position into account.
    const int middle = row->mapTo(scroll->viewport(), row->rect().center()).y();
    // One row of tolerance leaves room for rounding and margins, yet fails if the list went back
    // to the top or stopped with the row at an edge.
    EXPECT_NEAR(middle, scroll->viewport()->height() / 2, row->height());
}

}  // namespace
}  // namespace lumivex
