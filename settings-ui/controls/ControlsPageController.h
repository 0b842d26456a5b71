#pragma once

#include "platform/Subscription.h"
#include "settings-ui/base/AbstractPageController.h"
#include "settings-ui/controls/ControlsView.h"

#include <QPointer>

namespace lumivex {

class ControlsPageModel;

// The Break pane's Appearance page: the control panel of the break window (fades, postpone, skip
// and end buttons, panel visibility, mindfulness delay, counters and limits).
class ControlsPageController final : public AbstractPageController {
    Q_OBJECT
public:
    explicit ControlsPageController(std::shared_ptr<SettingsContext> context, QObject* parent = nullptr);
    ~ControlsPageController() override;

    static QString identifier() { return QStringLiteral("breakAppearancePage"); }

    ControlsPageModel* model() const { return model_; }
    ControlsView* contentView() const { return contentView_; }

    bool maintainPageControls() override;

protected:
    void buildView(QWidget* view) override;
    void viewDidLayout() override;

private:
    ControlsPageModel* model_ = nullptr;
    QPointer<ControlsView> contentView_;
    Subscription highlightRequests_;
    QList<QMetaObject::Connection> applicationConnections_;
};

}  // namespace lumivex
