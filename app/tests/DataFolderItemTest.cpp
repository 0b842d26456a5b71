// The File menu's data folder item says what it does: it opens the folder in the file manager.
#include "ShellFixture.h"

#include <QAction>
#include <QMenu>

namespace lumivex::testkit {
namespace {

using DataFolderItem = ShellFixture;

TEST_F(DataFolderItem, opensTheDataFolderInTheFileManager) {
    makeDelegate();
    QAction* item = AppDelegate::itemWithAction(delegate->fileMenu(), "revealDataFolder:");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Open Data Folder"));
    item->trigger();
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(groupPath() + QLatin1Char('/')).toString()});
}

}  // namespace
}  // namespace lumivex::testkit
