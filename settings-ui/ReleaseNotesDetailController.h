#pragma once

#include "settings-ui/SettingsServices.h"
#include "settings-ui/WebPage.h"
#include "settings-ui/base/AbstractDetailController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace lumivex {

class SettingsPopUpButton;


// The release notes of the running version from the maker's site, light or dark as the window
// is. The web page is made only when the pane is shown.
class ReleaseNotesDetailController : public AbstractDetailController {
    Q_OBJECT
public:
    explicit ReleaseNotesDetailController(SettingsServices services, QObject* parent = nullptr);
    ~ReleaseNotesDetailController() override;

    static QString identifier() { return QStringLiteral("releaseNotesDetail"); }
    static QString displayName() { return QStringLiteral("Updates"); }
    static QString iconName() { return QStringLiteral("arrow.triangle.2.circlepath"); }
    static std::optional<QColor> iconSelectionTint() { return std::nullopt; }

    // A release build: a 4-character build number and not the beta icon.
    static bool isReleaseBuild(const BundleInfo& info);
    static QUrl releaseNotesAddress(const BundleInfo& info, const QString& site, bool dark);
    // Only web and mail links leave for the desktop; anything else (a lumivex: command, a file) is
    // refused.
    static bool mayOpenLink(const QUrl& address);
    // What the pane says when the notes cannot be loaded, from the web engine's reason: a sentence
    // in the user's words ("… the computer is offline."), never the engine's code.
    static QString failureSentence(const QString& reason);

    bool prepare() override;
    void reload();
    bool wasDark() const { return wasDark_; }
    const QUrl& loadedAddress() const { return loadedAddress_; }
    WebPage* webView() const { return webView_; }
    QProgressBar* activityIndicator() const { return activityIndicator_; }
    void displayErrorMessage(const QString& message);
    void linkClicked(const QUrl& address);
    // The failure shown in place of the notes (hidden while none), and its Retry button.
    QWidget* errorPanel() const { return errorPanel_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QPushButton* retryButton() const { return retryButton_; }

protected:
    const SettingsServices& services() const { return services_; }
    void buildView(QWidget* view) override;
    void viewWillAppear() override;
    void viewDidLayout() override;
    // Where the pane's own controls go, above the notes.
    QWidget* controlsArea() const { return controls_; }

private:
    void makeWebView();

    SettingsServices services_;
    QWidget* controls_ = nullptr;
    QWidget* notesArea_ = nullptr;
    QPointer<WebPage> webView_;
    QLabel* fallback_ = nullptr;
    QWidget* errorPanel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    QProgressBar* activityIndicator_ = nullptr;
    QUrl loadedAddress_;
    bool wasDark_ = false;
    bool loaded_ = false;
};

// The Updates pane: the updater's automatic checks, their frequency and the release level above
// the release notes, and a check now. The program never downloads an update itself.
class UpdateDetailController final : public ReleaseNotesDetailController {
    Q_OBJECT
public:
    explicit UpdateDetailController(SettingsServices services, QObject* parent = nullptr);

    static QString identifier() { return QStringLiteral("updateDetail"); }
    static constexpr double oneHour = 3600;
    static constexpr double oneWeek = 604800;

    bool prepare() override;
    bool maintainControls() override;
    void toggleAutoCheck();
    void chooseFrequency();
    void toggleSecure();
    void chooseLevel();
    void checkNow();

    QCheckBox* autoCheckCheck() const { return autoCheckCheck_; }
    SettingsPopUpButton* frequencyPopup() const { return frequencyPopup_; }
    QCheckBox* secureCheck() const { return secureCheck_; }
    SettingsPopUpButton* levelPopup() const { return levelPopup_; }
    QCheckBox* autoInstallCheck() const { return autoInstallCheck_; }

protected:
    void buildView(QWidget* view) override;

private:
    QCheckBox* autoCheckCheck_ = nullptr;
    SettingsPopUpButton* frequencyPopup_ = nullptr;
    QCheckBox* secureCheck_ = nullptr;
    SettingsPopUpButton* levelPopup_ = nullptr;
    QCheckBox* autoInstallCheck_ = nullptr;
    QPushButton* checkNowButton_ = nullptr;
};

}  // namespace lumivex
