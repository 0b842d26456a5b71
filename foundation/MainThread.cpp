/*
 * Warns and drops the task when no QCoreApplication exists yet or any more; otherwise moves it
 * into the program's HandOver for posting.
 */
#include "foundation/MainThread.h"

#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace zarvo {

void postToMainThread(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("ZarvoFoundation: no application object, a main-thread task was dropped");
        return;
    }
    lumivex::HandOver::toProgram().post(std::move(task));
}

}  // namespace zarvo
