#pragma once

#include "platform/testing/EventLoop.h"
#include "themes/content/WebViewModule.h"

#include <QObject>

#include <memory>

namespace lumivex::testkit {

// A document view of the built web module for `owner`, waited for: the module maps on a worker
// thread and the view comes from the event loop. None when it did not come within 30 seconds.
inline std::unique_ptr<WebDocumentView> realDocumentView(QObject* owner) {
    std::unique_ptr<WebDocumentView> view;
    bool made = false;
    WebViewModule::documentFactory(QStringLiteral(LUMIVEX_WEB_MODULE), [](const QString&) {})(
        owner, [&](std::unique_ptr<WebDocumentView> document) {
            view = std::move(document);
            made = true;
        });
    runEventLoopUntil([&] { return made; }, 30000);
    return view;
}

}  // namespace lumivex::testkit
