#pragma once

#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/base/AbstractDetailController.h"
#include "settings-ui/base/AbstractPageController.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QToolButton>

namespace lumivex {

// The header controls of the Activity pane as its pages see them: each page decides whether they
// show and what their clicks do.
struct ActivityDetailAccessoryViews {
    QPointer<QToolButton> activityButton;
    QPointer<QSlider> zoomSlider;
    QPointer<QLabel> zoomLabel;
    QPointer<QToolButton> shareButton;
};

// The Activity pane: two page segments (Activity, Statistics), the tracking options, share and zoom
// controls in its header, and the page shown below. It remembers the page in "activityPage"; the
// change log page is shown only when asked for, never restored.
class ActivityDetailController final : public AbstractDetailController {
    Q_OBJECT
public:
    static inline const QString activityPageKey = QStringLiteral("activityPage");
    static inline const QString activityPage = QStringLiteral("activityActivityPage");
    static inline const QString statisticsPage = QStringLiteral("activityStatisticsPage");
    static inline const QString logPage = QStringLiteral("activityLogPage");

    explicit ActivityDetailController(std::shared_ptr<SettingsContext> context, QObject* parent = nullptr);

    static QString identifier() { return QStringLiteral("activityDetail"); }
    static QString displayName() { return QStringLiteral("Activity"); }
    static QString iconName() { return QStringLiteral("chart.bar.doc.horizontal"); }
    static std::optional<QColor> iconSelectionTint() { return std::nullopt; }

    const QString& pageIdentifier() const { return pageIdentifier_; }
    AbstractPageController* pageController() const;
    const std::shared_ptr<ActivityDetailAccessoryViews>& accessoryViews() const { return accessoryViews_; }
    QToolButton* segment(int index) const;
    QWidget* zoomContainerView() const { return zoomContainer_; }

    bool prepare() override;
    bool maintainControls() override;
    bool validate() override;

    void gotoActivityPage() { displayPageWithIdentifier(activityPage); }
    void gotoStatisticsPage() { displayPageWithIdentifier(statisticsPage); }
    void gotoLogPage() { displayPageWithIdentifier(logPage); }
    void pageSegmentChanged(int index);
    void displayPageWithIdentifier(const QString& identifier);
    void updatePageButtons();
    void activityOptions(QObject* sender);
    void share(QObject* sender);
    void zoom(QObject* sender);

protected:
    void buildView(QWidget* view) override;

private:
    QString pageIdentifier_;
    std::shared_ptr<ActivityDetailAccessoryViews> accessoryViews_;
    QPointer<ZarvoContainerViewController> container_;
    QButtonGroup* segments_ = nullptr;
    QToolButton* activityButton_ = nullptr;
    QToolButton* shareButton_ = nullptr;
    QWidget* zoomContainer_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
};

// The accessory views a page was given by its pane; none outside one.
std::shared_ptr<ActivityDetailAccessoryViews> activityAccessoryViews(const AbstractPageController& page);

}  // namespace lumivex
