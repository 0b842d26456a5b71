/*
 * Charts the recorded statistics for a chosen measure and break, offers a text about them for
 * sharing, and also holds a page with just a fixed label. A choice in either pop-up is written to
 * the settings document and then reload redraws the header and chart from it, so the document, not
 * the widgets, holds the state. Copying and mailing both build their text afresh through
 * shareText, so they carry the same words.
 */
#include "settings-ui/activity/StatisticsPageController.h"

#include "activity/StatisticsManager.h"
#include "core/widgets/ButtonHelpers.h"
#include "core/widgets/PopUpButtonHelpers.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/Statistics.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/base/SettingsPath.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace lumivex {

StatisticsPageController::StatisticsPageController(std::shared_ptr<SettingsContext> context,
                                                   std::shared_ptr<StatisticsManager> manager, QString makerSiteAddress,
                                                   QObject* parent)
    : AbstractPageController(std::move(context), parent),
      manager_(std::move(manager)),
      makerSiteAddress_(std::move(makerSiteAddress)) {
    setObjectName(QStringLiteral("activityStatisticsPage"));
}

void StatisticsPageController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    header_ = new StatisticsHeaderView(view);
    header_->setObjectName(QStringLiteral("headerView"));
    // activated is emitted only for a choice by the user, so refilling the pop-ups from reload
    // does not call back into changeShow or changeBreak.
    connect(header_->countPopup, &QComboBox::activated, this,
            [this](int index) { changeShow(header_->countPopup->itemData(index, popUpTagRole).toLongLong()); });
    // This pop-up keeps its identifier in the default user role, while the other one keeps its
    // number in popUpTagRole.
    connect(header_->breakPopup, &QComboBox::activated, this,
            [this](int index) { changeBreak(header_->breakPopup->itemData(index)); });
    layout->addWidget(header_);
    chart_ = new LineChartView(view);
    chart_->setObjectName(QStringLiteral("lineChartView"));
    layout->addWidget(chart_, 1);
    none_ = new QLabel(QStringLiteral("No Statistics"), view);
    none_->setObjectName(QStringLiteral("noneView"));
    none_->setAlignment(Qt::AlignCenter);
    none_->hide();
    layout->addWidget(none_, 1);

    // No sharing services here: the menu keeps its own items.
    shareMenu_ = new QMenu(view);
    shareMenu_->setObjectName(QStringLiteral("shareMenu"));
    shareMenu_->addAction(QStringLiteral("Copy"), this, &StatisticsPageController::copyShareText);
    shareMenu_->addAction(QStringLiteral("Email…"), this, [this] { QDesktopServices::openUrl(mailURL()); });
    // Comes last because reload uses the chart and the empty label, checking only that the header
    // exists.
    reload();
}

void StatisticsPageController::viewDidLayout() {
    if (context()->highlighter)
        context()->highlighter->registerTargetInView(view(), {header_, chart_, none_},
                                                     SettingsPath::settingsActivityStatistics());
}

// Asks for a save only when the host reports changes, so refreshing the controls alone does not
// cause one.
bool StatisticsPageController::maintainPageControls() {
    if (context()->host && context()->host->settingsHasChanges()) saveSettings();
    return AbstractPageController::maintainPageControls();
}

// Does nothing to the widgets until the view, the manager and the settings are all there. Without
// a host the list of breaks is simply empty.
void StatisticsPageController::reload() {
    const auto bridge = settings();
    if (header_ && manager_ && bridge) {
        const auto statistics = bridge->document()->statistics();
        const auto breaks = context()->host ? context()->host->breaks() : std::vector<std::shared_ptr<BreakBridge>>();
        updateHeader(*manager_, *header_, breaks, statistics->breakIdentifier(), statistics->show());
        const qint64 count = updateLineChart(*manager_, *chart_, breaks, statistics->breakIdentifier(),
                                             Settings::Statistics::code(statistics->show()));
        // One count decides all three widgets, so either the header and chart are visible or the
        // label is: a count of 1 shows the label, 2 shows the chart.
        header_->setVisible(count >= 2);
        chart_->setVisible(count >= 2);
        none_->setVisible(count < 2);
    }
    AbstractPageController::reload();
}

// A number that matches no known choice leaves the setting as it was; the reload then brings the
// header back to the stored value.
void StatisticsPageController::changeShow(qint64 number) {
    const auto bridge = settings();
    const auto show = Settings::Statistics::showForCode(number);
    if (bridge && show) bridge->document()->statistics()->setShow(*show);
    reload();
}

void StatisticsPageController::changeBreak(const QVariant& identifier) {
    const auto bridge = settings();
    const QString text = identifier.toString();
    // An item without an identifier gives an empty text, which is stored as no value, so the
    // document never receives an empty identifier from here.
    if (bridge) bridge->document()->statistics()->setBreakIdentifier(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    reload();
}

void StatisticsPageController::performShareButton(QObject* sender) {
    if (auto* button = qobject_cast<QAbstractButton*>(sender)) zarvo_displayMenu(button, shareMenu_, 6.0, -2.0);
}

QString StatisticsPageController::shareText() const {
    const QString address = makerSiteAddress_ + QStringLiteral("/lumivex/");
    const std::optional<QString> summary = manager_ ? manager_->summary() : std::nullopt;
    // Both values go into a single arg call, so a percent sign followed by a digit inside the
    // summary is not taken for a placeholder. The address is appended afterwards and is not
    // scanned either.
    if (summary)
        return QStringLiteral("%1 using %2 - a handy Linux app to remind you to take regular breaks.  How about you?  ")
                   .arg(*summary, QStringLiteral("Zarvo Lumivex")) +
               address;
    return QStringLiteral("I'm trying Zarvo Lumivex - a handy Linux app to remind you to take regular breaks.  ") + address;
}

void StatisticsPageController::copyShareText() { QGuiApplication::clipboard()->setText(shareText()); }

// The body is percent-encoded because a raw & or # would end it early: "a & b" becomes
// "a%20%26%20b". The encoded bytes are plain ASCII, so fromLatin1 loses nothing, and StrictMode
// makes the parser take the text as it stands instead of correcting it.
QUrl StatisticsPageController::mailURL() const {
    return QUrl(QStringLiteral("mailto:?body=") + QString::fromLatin1(QUrl::toPercentEncoding(shareText())),
                QUrl::StrictMode);
}

ChangesPageController::ChangesPageController(std::shared_ptr<SettingsContext> context, QObject* parent)
    : AbstractPageController(std::move(context), parent) {
    setObjectName(QStringLiteral("activityLogPage"));
}

// The label is the whole content and nothing updates it later, so no pointer to it is kept; the
// view owns it through the parent.
void ChangesPageController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    auto* none = new QLabel(QStringLiteral("No Changes"), view);
    none->setObjectName(QStringLiteral("noneView"));
    none->setAlignment(Qt::AlignCenter);
    layout->addWidget(none);
}

// Requests a save on every pass, without first asking the host about changes as the Statistics
// page does.
bool ChangesPageController::maintainPageControls() {
    saveSettings();
    return AbstractPageController::maintainPageControls();
}

}  // namespace lumivex
