/*
 * Shows a web page of release notes in a settings pane, and adds update controls above it in a
 * derived pane. The first appearance calls reload(), which makes the web page or a plain link
 * label once, builds the address from the build details and the light or dark look, and loads it.
 * Signals from the page then switch the notes area between progress bar, page and error panel.
 * UpdateDetailController fills the empty controls area left by its base and passes each choice
 * straight to the host's updater, which holds the settings.
 */
#include "settings-ui/ReleaseNotesDetailController.h"

#include "core/widgets/PopUpButtonHelpers.h"
#include "core/widgets/ProgressIndicatorHelpers.h"
#include "core/widgets/ViewHelpers.h"
#include "platform/Log.h"
#include "platform/LogWording.h"
#include "settings-ui/SettingsSplitViewController.h"
#include "settings-ui/WebPage.h"
#include "settings-ui/base/SettingsHost.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QVBoxLayout>

namespace lumivex {

// The base is initialised before the members, so services.context is read while services is still
// whole; only then is the struct moved into services_.
ReleaseNotesDetailController::ReleaseNotesDetailController(SettingsServices services, QObject* parent)
    : AbstractDetailController(services.context, parent), services_(std::move(services)) {
    setObjectName(identifier());
}

ReleaseNotesDetailController::~ReleaseNotesDetailController() {
    // The page's signal handlers use members of this object, so they are cut off before those
    // members are destroyed. The guarded pointer is null if the page was never made or has already
    // gone.
    if (webView_) webView_->disconnect(this);
}

bool ReleaseNotesDetailController::isReleaseBuild(const BundleInfo& info) {
    // Both conditions must hold: "4321" with an ordinary icon is a release, "43210" is not. A
    // missing icon entry counts as an empty string, hence as not beta.
    return info.bundleVersion().size() == 4 &&
           info.stringForKey(QStringLiteral("CFBundleIconFile")).value_or(QString()) != QStringLiteral("AppIconBeta");
}

QUrl ReleaseNotesDetailController::releaseNotesAddress(const BundleInfo& info, const QString& site, bool dark) {
    QString version = info.bundleVersion();
    const bool betaIcon =
        info.stringForKey(QStringLiteral("CFBundleIconFile")).value_or(QString()) == QStringLiteral("AppIconBeta");
    // Only a four-character version with the beta icon gets the suffix: "4321" becomes "4321t".
    // Other lengths go out unchanged.
    if (version.size() == 4 && betaIcon) version = QStringLiteral("%1t").arg(version);
    // This tests info itself, not the version changed above. "4321" with the beta icon therefore
    // gives "4321t" and "beta", and with another icon "4321" and "gen".
    const QString rel = isReleaseBuild(info) ? QStringLiteral("gen") : QStringLiteral("beta");
    // All six values go into one arg() call, so a percent sequence inside an inserted value is not
    // taken for a further placeholder. The last is empty in light mode, leaving the dark parameter
    // out.
    return QUrl(QStringLiteral("%1/update/?prod=%2&ed=%3&using=%4&from=&to=&rel=%5&ref=update&op=notes%6")
                    .arg(site, QStringLiteral("lumivex"), QStringLiteral("direct"), version, rel,
                         dark ? QStringLiteral("&dark=1") : QString()));
}

bool ReleaseNotesDetailController::mayOpenLink(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    // This is a list of what is allowed, so an address without a scheme is refused along with file
    // and custom ones.
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https") || scheme == QStringLiteral("mailto");
}

QString ReleaseNotesDetailController::failureSentence(const QString& reason) {
    return QStringLiteral("The release notes cannot be shown: %1.").arg(log::networkFailureReason(reason));
}

void ReleaseNotesDetailController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    controls_ = new QWidget(view);
    layout->addWidget(controls_);
    notesArea_ = new QWidget(view);
    auto* notes = new QVBoxLayout(notesArea_);
    notes->setContentsMargins(0, 0, 0, 0);
    activityIndicator_ = new QProgressBar(notesArea_);
    // An equal minimum and maximum make Qt draw a busy bar with no percentage, as no progress
    // figure is fed to it.
    activityIndicator_->setRange(0, 0);
    activityIndicator_->setMaximumHeight(6);
    activityIndicator_->setTextVisible(false);
    activityIndicator_->hide();
    notes->addWidget(activityIndicator_);
    // A failure is said by the pane itself, in its own font and colours: the web engine's own
    // error page shows a code ("net::ERR_…") as an oversized heading wider than the pane.
    errorPanel_ = new QWidget(notesArea_);
    errorPanel_->setObjectName(QStringLiteral("releaseNotesError"));
    auto* error = new QVBoxLayout(errorPanel_);
    error->setContentsMargins(40, 24, 40, 24);
    // The stretches of 1 above and 2 below set the message a little high: of 300 spare pixels, 100
    // go above it and 200 below.
    error->addStretch(1);
    errorLabel_ = new QLabel(errorPanel_);
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignCenter);
    // Plain text keeps any markup in a failure reason from being rendered as formatting.
    errorLabel_->setTextFormat(Qt::PlainText);
    error->addWidget(errorLabel_);
    retryButton_ = new QPushButton(QStringLiteral("Retry"), errorPanel_);
    error->addWidget(retryButton_, 0, Qt::AlignHCenter);
    error->addStretch(2);
    errorPanel_->hide();
    notes->addWidget(errorPanel_, 1);
    connect(retryButton_, &QPushButton::clicked, this, &ReleaseNotesDetailController::reload);
    layout->addWidget(notesArea_, 1);
}

void ReleaseNotesDetailController::makeWebView() {
    // reload() comes through here each time, so an existing page or label is kept and signals are
    // not connected twice.
    if (webView_ || fallback_) return;
    auto* notes = static_cast<QVBoxLayout*>(notesArea_->layout());
    // A missing factory and a factory that returns null both lead to the link label below. The
    // notes area must already exist, so buildView() has to run first.
    if (services_.makeWebPage) webView_ = services_.makeWebPage(notesArea_);
    if (!webView_) {
        // Without a web engine the notes are a link to open in the browser.
        fallback_ = new QLabel(notesArea_);
        // With this off, the label emits linkActivated instead of opening the address itself, so
        // the click passes through the scheme check in linkClicked().
        fallback_->setOpenExternalLinks(false);
        fallback_->setAlignment(Qt::AlignCenter);
        connect(fallback_, &QLabel::linkActivated, this, [this](const QString& link) { linkClicked(QUrl(link)); });
        notes->addWidget(fallback_, 1);
        return;
    }
    notes->addWidget(webView_, 1);
    connect(webView_, &WebPage::navigationStarted, this, [this] {
        webView_->hide();
        errorPanel_->hide();
        zarvo_startAnimationWithFadeInDuration(activityIndicator_, 5.0);
    });
    connect(webView_, &WebPage::navigationFinished, this, [this] {
        QPointer<ReleaseNotesDetailController> self = this;
        // The page is revealed a tenth of a second after loading ends. The controller may be gone
        // by then, so the callback holds a guarded pointer. It asks isHidden(), which reflects the
        // panel's own state even while the whole pane is off screen.
        context()->queue->asyncAfter(0.1, [self] {
            // A failure said meanwhile (a retry that failed at once) stays on show.
            if (!self || !self->webView_ || !self->errorPanel_->isHidden()) return;
            self->webView_->show();
            self->activityIndicator_->hide();
        });
    });
    connect(webView_, &WebPage::navigationFailed, this, &ReleaseNotesDetailController::displayErrorMessage);
    connect(webView_, &WebPage::linkClicked, this, &ReleaseNotesDetailController::linkClicked);
}

bool ReleaseNotesDetailController::prepare() {
    // The notes load when the pane is shown: the web engine costs nothing before.
    return AbstractDetailController::prepare();
}

void ReleaseNotesDetailController::viewWillAppear() {
    // Later appearances keep the page already loaded.
    if (!loaded_) reload();
}

void ReleaseNotesDetailController::reload() {
    makeWebView();
    errorPanel_->hide();
    // The flag means that a load was requested, not that it succeeded. After a failure, showing
    // the pane again does not try again; Retry or a change between light and dark does.
    loaded_ = true;
    const bool dark = zarvo_isDark(view());
    const QString site = context()->host ? context()->host->makerSiteAddress() : QString();
    loadedAddress_ = releaseNotesAddress(services_.info, site, dark);
    wasDark_ = dark;
    // The fallback label has no navigation signals, so the progress bar stays hidden for it.
    // Escaping turns each & of the query into &amp; to keep the link's HTML valid.
    if (webView_) webView_->load(loadedAddress_);
    else if (fallback_)
        fallback_->setText(QStringLiteral("<a href=\"%1\">Read the release notes</a>").arg(loadedAddress_.toString().toHtmlEscaped()));
}

void ReleaseNotesDetailController::viewDidLayout() {
    // A change of look is noticed at layout time. reload() records the new look in wasDark_, so
    // the layouts that follow do not load again, and loaded_ prevents a load before the first
    // appearance.
    if (loaded_ && zarvo_isDark(view()) != wasDark_) reload();
}

void ReleaseNotesDetailController::displayErrorMessage(const QString& message) {
    // The bar must be hidden here, because the delayed step after navigationFinished returns early
    // once the error panel is up.
    activityIndicator_->hide();
    if (webView_) webView_->hide();
    errorLabel_->setText(failureSentence(message));
    errorPanel_->show();
}

void ReleaseNotesDetailController::linkClicked(const QUrl& address) {
    if (!mayOpenLink(address)) {
        log::line(QStringLiteral("Refused to open a release notes link: %1").arg(address.toString()));
        return;
    }
    QDesktopServices::openUrl(address);
}

// ---- Updates ----

UpdateDetailController::UpdateDetailController(SettingsServices services, QObject* parent)
    : ReleaseNotesDetailController(std::move(services), parent) {
    // The base constructor has already set its own identifier as the object name; this replaces it
    // with "updateDetail".
    setObjectName(identifier());
}

void UpdateDetailController::buildView(QWidget* view) {
    // The base goes first because it creates the widget that controlsArea() returns.
    ReleaseNotesDetailController::buildView(view);
    auto* form = new QFormLayout(controlsArea());
    form->setContentsMargins(20, 16, 20, 8);
    // Pop-ups and the button as wide as their text, not stretched across the pane.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    autoCheckCheck_ = new QCheckBox(QStringLiteral("Check for updates automatically"), controlsArea());
    form->addRow(QString(), autoCheckCheck_);
    frequencyPopup_ = new SettingsPopUpButton(controlsArea());
    // Each item's tag is the check interval in seconds, the unit the updater takes. Monthly is a
    // twelfth of 365.25 days: 30.4375 × 86400 = 2629800.
    zarvo_addItemWithTitle(frequencyPopup_, QStringLiteral("Hourly"), 3600);
    zarvo_addItemWithTitle(frequencyPopup_, QStringLiteral("Daily"), 86400);
    zarvo_addItemWithTitle(frequencyPopup_, QStringLiteral("Weekly"), 604800);
    zarvo_addItemWithTitle(frequencyPopup_, QStringLiteral("Monthly"), 2629800);
    form->addRow(QStringLiteral("Check:"), frequencyPopup_);
    levelPopup_ = new SettingsPopUpButton(controlsArea());
    zarvo_addItemWithTitle(levelPopup_, QStringLiteral("Releases"), 0);
    zarvo_addItemWithTitle(levelPopup_, QStringLiteral("Releases and betas"), 1);
    form->addRow(QStringLiteral("Tell me about:"), levelPopup_);
    // This box is hidden and gets no form row, yet its state is still set in prepare() and
    // maintainControls().
    secureCheck_ = new QCheckBox(QStringLiteral("Secure downloads"), controlsArea());
    secureCheck_->hide();
    // Lumivex never downloads or installs an update itself.
    autoInstallCheck_ = new QCheckBox(QStringLiteral("Download updates automatically"), controlsArea());
    autoInstallCheck_->hide();
    checkNowButton_ = new QPushButton(QStringLiteral("Check Now"), controlsArea());
    form->addRow(QString(), checkNowButton_);
    // clicked and activated fire on user action only, so prepare() can set the boxes and pop-ups
    // without writing the values back to the updater.
    connect(autoCheckCheck_, &QCheckBox::clicked, this, &UpdateDetailController::toggleAutoCheck);
    connect(frequencyPopup_, qOverload<int>(&QComboBox::activated), this, &UpdateDetailController::chooseFrequency);
    connect(secureCheck_, &QCheckBox::clicked, this, &UpdateDetailController::toggleSecure);
    connect(levelPopup_, qOverload<int>(&QComboBox::activated), this, &UpdateDetailController::chooseLevel);
    connect(checkNowButton_, &QPushButton::clicked, this, &UpdateDetailController::checkNow);
}

bool UpdateDetailController::prepare() {
    SettingsUpdater* updater = context()->host ? context()->host->settingsUpdater() : nullptr;
    if (updater) {
        // An interval under an hour, such as 1800 seconds, is replaced by a week in the updater
        // itself. This comes before the pop-up looks up its item, so the lookup sees the corrected
        // value.
        if (updater->updateCheckInterval() < oneHour) updater->setUpdateCheckInterval(oneWeek);
        autoCheckCheck_->setChecked(updater->automaticallyChecksForUpdates());
        frequencyPopup_->setCurrentIndex(zarvo_itemWithTag(frequencyPopup_, qint64(updater->updateCheckInterval())));
        secureCheck_->setChecked(updater->secure());
        levelPopup_->setCurrentIndex(zarvo_itemWithTag(levelPopup_, updater->level()));
        autoInstallCheck_->setChecked(updater->automaticallyDownloadsUpdates());
    }
    return ReleaseNotesDetailController::prepare();
}

bool UpdateDetailController::maintainControls() {
    SettingsUpdater* updater = context()->host ? context()->host->settingsUpdater() : nullptr;
    // Without an updater this is false, which disables everything that depends on automatic
    // checks.
    const bool automatic = updater && updater->automaticallyChecksForUpdates();
    frequencyPopup_->setEnabled(automatic);
    secureCheck_->setEnabled(automatic);
    autoInstallCheck_->setEnabled(automatic);
    // The release level can be chosen only in a release build with automatic checks on; a beta
    // build leaves it disabled.
    levelPopup_->setEnabled(automatic && isReleaseBuild(services().info));
    // A manual check needs only an updater, so it stays available while automatic checks are off.
    checkNowButton_->setEnabled(updater != nullptr);
    return ReleaseNotesDetailController::maintainControls();
}

void UpdateDetailController::toggleAutoCheck() {
    if (SettingsUpdater* updater = context()->host->settingsUpdater())
        updater->setAutomaticallyChecksForUpdates(autoCheckCheck_->isChecked());
    // The other controls are enabled according to the setting just written, so they are refreshed
    // after it.
    maintainControls();
}

void UpdateDetailController::chooseFrequency() {
    // The selected tag goes back as seconds. No control's enabled state depends on the interval,
    // so no refresh follows.
    if (SettingsUpdater* updater = context()->host->settingsUpdater())
        updater->setUpdateCheckInterval(double(zarvo_tagOfSelectedItem(frequencyPopup_)));
}

void UpdateDetailController::toggleSecure() {
    if (SettingsUpdater* updater = context()->host->settingsUpdater()) updater->setSecure(secureCheck_->isChecked());
    maintainControls();
}

void UpdateDetailController::chooseLevel() {
    if (SettingsUpdater* updater = context()->host->settingsUpdater()) updater->setLevel(zarvo_tagOfSelectedItem(levelPopup_));
    maintainControls();
}

void UpdateDetailController::checkNow() {
    if (SettingsUpdater* updater = context()->host->settingsUpdater()) updater->checkForUpdates();
}

}  // namespace lumivex
