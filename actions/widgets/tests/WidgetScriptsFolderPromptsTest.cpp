// The folder questions as real dialogs, answered the way a user would.
#include "actions/widgets/WidgetScriptsFolderPrompts.h"
#include "platform/testing/EventLoop.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Runs the event loop until a visible top-level widget of the wanted type exists, and gives null
// if the wait ends without one, so callers must check the result. Testing for visibility skips
// dialogs that are closed but not yet deleted.
template <class Dialog>
Dialog* openDialog() {
    Dialog* found = nullptr;
    runEventLoopUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) found = dialog;
        return found != nullptr;
    });
    return found;
}

}  // namespace

TEST(WidgetScriptsFolderPrompts, TheReplaceQuestionAnswersWithTheButtonClicked) {
    WidgetScriptsFolderPrompts prompts;
    // One round for each button, with a new box each time.
    for (const bool replace : {true, false}) {
        std::optional<bool> answer;
        prompts.askToReplaceMissingFolder(nullptr, [&](bool r) { answer = r; });
        auto* box = openDialog<QMessageBox>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Replace Missing Scripts Folder?");
        for (QAbstractButton* button : box->buttons())
            if (button->text() == (replace ? "Replace Folder" : "Cancel")) button->click();
        ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, replace);
    }
}

TEST(WidgetScriptsFolderPrompts, TheFolderChooserGivesTheChosenFolderOrNone) {
    QTemporaryDir dir;
    WidgetScriptsFolderPrompts prompts;
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // folder.
    std::optional<std::optional<QString>> chosen;
    prompts.chooseFolder(nullptr, dir.path(), "Click Allow", [&](std::optional<QString> c) { chosen = c; });
    auto* dialog = openDialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->directory().absolutePath(), dir.path());
    dialog->reject();
    ASSERT_TRUE(runEventLoopUntil([&] { return chosen.has_value(); }));
    // An answer did arrive, and it holds no folder.
    EXPECT_FALSE(*chosen);

    // Without the reset the next wait would end at once on the answer from the first dialog.
    chosen.reset();
    prompts.chooseFolder(nullptr, dir.path(), "Click Allow", [&](std::optional<QString> c) { chosen = c; });
    dialog = openDialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    dialog->selectFile(dir.path());
    // accept is protected in QFileDialog but public in QDialog; being virtual, it still runs the
    // file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(runEventLoopUntil([&] { return chosen.has_value(); }));
    ASSERT_TRUE(*chosen);
    EXPECT_EQ(QDir(**chosen).absolutePath(), dir.path());
}
