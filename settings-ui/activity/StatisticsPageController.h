#pragma once

#include "activity/widgets/LineChartView.h"
#include "activity/widgets/StatisticsHeaderView.h"
#include "settings-ui/base/AbstractPageController.h"

#include <QLabel>
#include <QMenu>

#include <memory>

namespace lumivex {

class StatisticsManager;

// The Statistics page: the header sentence with its pop-ups and the chart of the recorded days,
// or an empty view under two days; its share menu copies or mails the share text.
class StatisticsPageController final : public AbstractPageController {
    Q_OBJECT
public:
    StatisticsPageController(std::shared_ptr<SettingsContext> context, std::shared_ptr<StatisticsManager> manager,
                             QString makerSiteAddress, QObject* parent = nullptr);

    bool wantShareButton() const override { return true; }
    void performShareButton(QObject* sender) override;
    bool maintainPageControls() override;
    void reload() override;

    void changeShow(qint64 number);
    void changeBreak(const QVariant& identifier);
    QString shareText() const;
    void copyShareText();
    // The mail message with the share text as its body.
    QUrl mailURL() const;

    StatisticsHeaderView* headerView() const { return header_; }
    LineChartView* lineChartView() const { return chart_; }
    QWidget* noneView() const { return none_; }
    QMenu* shareMenu() const { return shareMenu_; }

protected:
    void buildView(QWidget* view) override;
    void viewDidLayout() override;

private:
    std::shared_ptr<StatisticsManager> manager_;
    QString makerSiteAddress_;
    StatisticsHeaderView* header_ = nullptr;
    LineChartView* chart_ = nullptr;
    QLabel* none_ = nullptr;
    QMenu* shareMenu_ = nullptr;
};

// The change log page: nothing recorded to show.
class ChangesPageController final : public AbstractPageController {
    Q_OBJECT
public:
    explicit ChangesPageController(std::shared_ptr<SettingsContext> context, QObject* parent = nullptr);

    bool wantAddButton() const override { return true; }
    bool wantShareButton() const override { return true; }
    bool maintainPageControls() override;

protected:
    void buildView(QWidget* view) override;
};

}  // namespace lumivex
