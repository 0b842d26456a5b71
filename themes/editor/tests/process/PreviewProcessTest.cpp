// The editor's preview run by the scheduler in the real break window program, which it starts
// itself: the status line follows the preview's real life, whichever way the preview ends.
#include "model/break/BreakBridge.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "scheduler/LocalHelperConnector.h"
#include "scheduler/SchedulerHelperSession.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/SchedulerHarness.h"
#include "settings-ui/base/SettingsContext.h"
#include "themes/editor/ThemeEditorView.h"
#include "themes/editor/tests/EditorFixture.h"
#include "themes/page/ThemesPageController.h"
#include "themes/page/tests/ThemesPageFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <csignal>

namespace lumivex::testkit {
namespace {

using Phase = Break::State::Phase;
const QString opening = QStringLiteral("Edit the theme metadata, then save or preview it.");

class PreviewProcessTest : public EditorFixture {
protected:
    void SetUp() override {
        // The program we start trusts only this test, and leaves soon when nothing asks for it.
        qputenv("LUMIVEX_BREAK_PEER", QCoreApplication::applicationFilePath().toLocal8Bit());
        qputenv("LUMIVEX_BREAK_IDLE_LIMIT", "20");
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        EditorFixture::SetUp();
        sessions->attach(*h.scheduler);
        pageState.breakItem = h.addBreak("Normal", [](Break& b) {
            b.schedule()->setDurationInterval(std::make_shared<Interval>(3, Interval::Units::second));
        });
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        h.setLogging(true);
        bridge = std::make_shared<BreakBridge>(pageState.breakItem);
        context = SettingsContext::make(nullptr, queue, clock, defaults, center);
        page = std::make_unique<ThemesPageController>(
            context, ThemesPageServices{h.scheduler, pageState.library, pageState.screens, editor});
        page->setBreakItem(bridge);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page->view());
        window.resize(900, 700);
        window.show();
        QApplication::processEvents();
        ThemeInfo text;
        text.kind = "text";
        text.texts = {"Breathe."};
        text.version = 2;
        text.editable = true;
        text.scale = {ThemeScaleMode::percent, 60};
        writeInfo("Forest", text);
    }
    void TearDown() override {
        page.reset();
        for (const qint64 pid : helpers) ::kill(static_cast<pid_t>(pid), SIGKILL);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    void connectTo(const QString& program) {
        LocalHelperConnector::Options o;
        o.helperExecutable = program;
        o.deadlineSeconds = 60;
        sessions->setConnector(std::make_shared<LocalHelperConnector>(h.clock, h.queue, o));
    }
    // Real time passes for the other process while virtual time creeps on, for the scheduler and
    // the editor alike.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
            h.advance(0.1);
            queue->advance(0.1);
            if (const auto& session = sessions->breakSession())
                if (const qint64 pid = session->helperProcessIdentifier(); pid && !helpers.contains(pid)) helpers.push_back(pid);
        }
        return true;
    }
    std::shared_ptr<Break> running() const { return h.scheduler->lifecycle().currentBreak(); }
    // The break window program has the preview: a preview reports no start of its own (its phase
    // stays as it was until it ends), so the session and a moment for its windows stand for it.
    bool previewShowing() {
        if (!running() || !sessions->breakSession()) return false;
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        return running() != nullptr;
    }
    QString statusText() const { return status ? status->text() : QString(); }
    // What the test saw, for a failure.
    std::string seen() const {
        const auto b = running();
        return QStringLiteral("running: %1, phase %2, status \"%3\"\n%4")
            .arg(b ? b->info()->name() : QStringLiteral("none"))
            .arg(b ? static_cast<int>(b->state()->currentPhase()) : -1)
            .arg(statusText(), h.logs.lines().join('\n'))
            .toStdString();
    }

    // Opens the editor on the theme and asks for its preview.
    void preview() {
        if (!editor->editorView()) {
            page->openEditor("Forest");
            ASSERT_TRUE(editor->editorView());
            status = editor->editorView()->findChild<QLabel*>("status");
        }
        editor->editorView()->findChild<QPushButton*>("preview")->click();
        ASSERT_EQ(statusText(), "Preview started.");
    }
    // The status line stays "Preview started." while the preview runs, and rests a few seconds
    // after it is over.
    void expectRestAfterTheEnd(const std::string& how) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(waitUntil([&] { return running() == nullptr; })) << "the preview never ended " << seen();
        EXPECT_EQ(statusText(), "Preview started.") << "the end is not readable yet";
        ASSERT_TRUE(waitUntil([&] { return statusText() == opening; }, 15000)) << statusText().toStdString();
    }

    std::shared_ptr<SchedulerSessions> sessions = std::make_shared<SchedulerSessions>(nullptr);
    SchedulerHarness h{sessions};
    ThemesPageFixture pageState;
    std::shared_ptr<BreakBridge> bridge;
    std::shared_ptr<SettingsContext> context;
    std::unique_ptr<ThemesPageController> page;
    QWidget window;
    QPointer<QLabel> status;
    QList<qint64> helpers;
    QTemporaryDir runtime;
    QByteArray savedRuntime;
};

TEST_F(PreviewProcessTest, TheStatusLineRestsAfterThePreviewHoweverItEnds) {
    connectTo(QStringLiteral(LUMIVEX_BREAK_TESTING_PATH));

    // Skipped, as `lumivexctl skip` does, while it shows: the break window program ends it.
    preview();
    ASSERT_TRUE(waitUntil([&] { return previewShowing(); })) << seen();
    EXPECT_EQ(statusText(), "Preview started.");
    h.scheduler->stopBreakWithDefer(0);
    expectRestAfterTheEnd("skipped");

    // A break program that cannot start: the preview never shows.
    connectTo(runtime.filePath("no-such-program"));
    preview();
    ASSERT_TRUE(waitUntil([&] { return statusText() == opening; }, 15000)) << seen();

    // The break window program lost while it shows (as when it crashes), once the wait after the
    // failure above is over.
    h.advance(300);
    connectTo(QStringLiteral(LUMIVEX_BREAK_TESTING_PATH));
    preview();
    ASSERT_TRUE(waitUntil([&] { return previewShowing(); })) << seen();
    EXPECT_EQ(statusText(), "Preview started.");
    for (const qint64 pid : helpers) ::kill(static_cast<pid_t>(pid), SIGKILL);
    expectRestAfterTheEnd("its program lost");
}

}  // namespace
}  // namespace lumivex::testkit
