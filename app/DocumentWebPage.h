#pragma once

#include "settings-ui/WebPage.h"
#include "themes/content/WebDocumentView.h"

#include <functional>
#include <memory>

namespace lumivex {

// The settings window's web page over a document view of the web module: the module (and with it
// the web engine) is loaded only when the first such page is made.
class DocumentWebPage final : public WebPage {
public:
    DocumentWebPage(std::unique_ptr<WebDocumentView> view, QWidget* parent);
    ~DocumentWebPage() override;

    void load(const QUrl& address) override;
    void setHtml(const QString& html) override;

    // The settings window's maker of pages: none where no document view can be made.
    static std::function<WebPage*(QWidget* parent)> maker(WebDocumentViewFactory makeView);

private:
    std::unique_ptr<WebDocumentView> view_;
};

}  // namespace lumivex
