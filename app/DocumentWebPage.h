#pragma once

#include "settings-ui/WebPage.h"
#include "themes/content/WebDocumentView.h"

#include <functional>
#include <memory>

namespace lumivex {

// The settings window's web page over a document view of the web module: the module (and with it
// the web engine) is loaded only when the first such page is made. The page is there at once; its
// view comes when the module is in, and a load asked for meanwhile waits for it (the navigation is
// reported as started, so the pane shows it is busy).
class DocumentWebPage final : public WebPage {
public:
    DocumentWebPage(const WebDocumentViewFactory& makeView, QWidget* parent);
    ~DocumentWebPage() override;

    void load(const QUrl& address) override;
    void setHtml(const QString& html) override;
    bool hasView() const { return view_ != nullptr; }

    // The settings window's maker of pages: none where it is known at once that no document view
    // can be made.
    static std::function<WebPage*(QWidget* parent)> maker(WebDocumentViewFactory makeView);

    // What a page says when its view could not be made after all.
    static inline const QString unavailableText = QStringLiteral("the web engine could not be started");

private:
    void viewMade(std::unique_ptr<WebDocumentView> view);
    // Runs `step` on the view now, or once it comes (the last one asked for); tells a failure when none will.
    void whenViewed(std::function<void(WebDocumentView& view)> step);

    std::unique_ptr<WebDocumentView> view_;
    bool unavailable_ = false;
    // The last load asked for before the view came.
    std::function<void()> pending_;
};

}  // namespace lumivex
