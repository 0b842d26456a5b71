#include "foundation/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

namespace zarvo {

void postToMainThread(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("ZarvoFoundation: no application object, a main-thread task was dropped");
        return;
    }
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace zarvo
