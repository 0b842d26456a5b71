/*
 * Builds the helper's menu bar and later hides or shows its quit part. make() puts object names on
 * the Quit item and its separator, and updateQuitMenuItems() finds them by the same constants, so
 * the visible titles can change freely.
 */
#include "breakhelper/MainMenu.h"

#include "platform/BundleInfo.h"

#include <QApplication>
#include <QMessageBox>

namespace lumivex::MainMenu {

std::unique_ptr<QMenuBar> make() {
    auto bar = std::make_unique<QMenuBar>();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu* menu = bar->addMenu(QStringLiteral("Lumivex"));
    menu->addAction(QStringLiteral("About Lumivex"), [] {
        const BundleInfo info = BundleInfo::main();
        QMessageBox::about(nullptr, QStringLiteral("About Lumivex"),
                           QStringLiteral("Lumivex %1 (%2)").arg(info.shortVersionString(), info.bundleVersion()));
    });
    menu->addSeparator()->setObjectName(QString::fromLatin1(quitSeparatorIdentifier));
    // exit(), not quit(): the break windows refuse a close they did not start themselves.
    QAction* quit = menu->addAction(QStringLiteral("Quit Lumivex"), [] { QCoreApplication::exit(0); });
    quit->setObjectName(QString::fromLatin1(quitIdentifier));
    return bar;
}

void updateQuitMenuItems(QMenuBar* menuBar, bool hidden) {
    if (!menuBar || menuBar->actions().isEmpty()) return;
    // Only the first menu of the bar is searched, so the one holding Quit has to stay first.
    QMenu* menu = menuBar->actions().first()->menu();
    if (!menu) return;
    for (const char* name : {quitIdentifier, quitSeparatorIdentifier}) {
        const auto actions = menu->actions();
        // Each name is looked up separately: if one is missing, the other is still updated.
        const auto found = std::find_if(actions.begin(), actions.end(),
                                        [&](QAction* a) { return a->objectName() == QLatin1String(name); });
        if (found != actions.end()) (*found)->setVisible(!hidden);
    }
}

}  // namespace lumivex::MainMenu
