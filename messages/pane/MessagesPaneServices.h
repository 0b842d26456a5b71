#pragma once

#include "platform/ReducedMotion.h"
#include "platform/TimerFactory.h"
#include "themes/content/WebDocumentView.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace lumivex {

class MessagesManager;

// What the Messages pane works with. The program passes the engine, its timers, the desktop's
// reduced-motion answer, the settings window's destination opener and the maker of document views
// (none where the web module cannot be had); tests pass doubles.
struct MessagesPaneServices {
    std::shared_ptr<MessagesManager> manager;
    std::shared_ptr<TimerFactory> timers;
    std::shared_ptr<ReducedMotion> reducedMotion;
    // A settings destination path of an action.
    std::function<void(const QString& path)> openDestination;
    // An https address the user chose; the desktop's browser unless a test says otherwise.
    std::function<void(const QUrl& url)> openLink;
    WebDocumentViewFactory makeDocumentView;
};

}  // namespace lumivex
