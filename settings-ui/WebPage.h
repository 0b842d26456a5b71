#pragma once

#include <QUrl>
#include <QWidget>

namespace lumivex {

// A web page inside a pane (the release notes): it loads an address or a text of HTML, reports
// the start and end of each navigation, and hands every link the user clicks to its owner instead
// of following it.
class WebPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void load(const QUrl& address) = 0;
    virtual void setHtml(const QString& html) = 0;

signals:
    void navigationStarted();
    void navigationFinished();
    // The navigation failed; the text says why.
    void navigationFailed(const QString& message);
    // The user clicked a link; the page stays where it is.
    void linkClicked(const QUrl& address);
};

}  // namespace lumivex
