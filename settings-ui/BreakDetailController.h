#pragma once

#include "settings-ui/base/AbstractDetailController.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/base/AbstractPageController.h"

#include <QButtonGroup>
#include <QPointer>
#include <QToolButton>

#include <memory>

class QAction;

namespace lumivex {

class BreakBridge;
class UserDefaults;

// The pane of the selected break: five page segments (Name, Schedule, Themes, Appearance,
// Actions), an add button and a themes options button above the page. It remembers the page in
// "breakPage" and saves the break 1.0 s after the last change.
class BreakDetailController final : public AbstractDetailController {
    Q_OBJECT
public:
    static inline const QString breakPageKey = QStringLiteral("breakPage");
    static inline const QStringList pageIdentifiers = {
        QStringLiteral("breakNamePage"), QStringLiteral("breakSchedulePage"), QStringLiteral("breakThemesPage"),
        QStringLiteral("breakAppearancePage"), QStringLiteral("breakActionsPage")};

    explicit BreakDetailController(std::shared_ptr<SettingsContext> context, QObject* parent = nullptr);

    static QString identifier() { return QStringLiteral("breakDetail"); }
    static QString displayName() { return QStringLiteral("Break"); }
    static QString iconName() { return QStringLiteral("Break"); }
    static std::optional<QColor> iconSelectionTint() { return std::nullopt; }
    // The next Break pane opens its default page.
    static void resetPageToName(UserDefaults& defaults);

    std::shared_ptr<BreakBridge> breakItem() const { return breakItem_.lock(); }
    void setBreakItem(const std::shared_ptr<BreakBridge>& item) { breakItem_ = item; }
    const QString& pageIdentifier() const { return pageIdentifier_; }
    AbstractPageController* pageController() const;
    ZarvoContainerViewController* containerViewController() const { return container_; }
    QToolButton* segment(int index) const;
    QToolButton* addButton() const { return addButton_; }
    QToolButton* themesOptionsButton() const { return themesOptionsButton_; }

    bool prepare() override;
    bool maintainControls() override;
    bool validate() override;
    void saveBreak();
    void delayedSaveBreak();

    void gotoNamePage() { displayPageWithIdentifier(pageIdentifiers[0]); }
    void gotoSchedulePage() { displayPageWithIdentifier(pageIdentifiers[1]); }
    void gotoThemesPage() { displayPageWithIdentifier(pageIdentifiers[2]); }
    void gotoAppearancePage() { displayPageWithIdentifier(pageIdentifiers[3]); }
    void gotoActionsPage() { displayPageWithIdentifier(pageIdentifiers[4]); }
    void pageSegmentChanged(int index);
    void displayPageWithIdentifier(const QString& identifier);
    void addItem(QObject* sender);
    void reloadThemes();
    // Titles the reload item by the page shown; always enabled.
    bool validateUserInterfaceItem(QAction* item);
    void updatePageButtons();

protected:
    void buildView(QWidget* view) override;
    void viewDidLayout() override;

private:
    std::weak_ptr<BreakBridge> breakItem_;
    QString pageIdentifier_;
    QPointer<ZarvoContainerViewController> container_;
    QButtonGroup* segments_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QToolButton* themesOptionsButton_ = nullptr;
};

}  // namespace lumivex
