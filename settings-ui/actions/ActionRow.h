#pragma once

#include <QFrame>
#include <QPointF>

#include <memory>
#include <optional>

class QComboBox;
class QIcon;
class QMimeType;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lumivex {

class ActionOptions;
class ActionsPageModel;
class ActionsView;
class ElidedLabel;
class BreakAction;
class IntervalPickerField;

// The desktop's icon for a file type, as the add menu and the rows show a script.
QIcon fileTypeIcon(const QMimeType& type);

// The header of an action row. A press that no control takes (title, icon, padding, or a disabled
// preview button) lands here and starts a drag after 4 pixels.
class ActionHeader final : public QFrame {
    Q_OBJECT
public:
    static constexpr double dragDistance = 4;
    ActionHeader(ActionsPageModel* model, ActionsView* view, QString identifier, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ActionsPageModel* model_;
    ActionsView* view_;
    QString identifier_;
    std::optional<QPointF> pressed_;
};

// One action of the break: a header (icon, title, offset, stage, preview, remove), the button
// title while the action runs from a control-panel button, and the kind's options.
class ActionRow final : public QFrame {
    Q_OBJECT
public:
    ActionRow(ActionsPageModel* model, std::shared_ptr<BreakAction> action, ActionsView* view, QWidget* parent);

    const std::shared_ptr<BreakAction>& action() const { return action_; }
    ActionHeader* header() const { return header_; }
    QWidget* offsetPickerSlot() const { return offsetSlot_; }
    IntervalPickerField* offsetPicker() const { return offsetPicker_; }
    ActionOptions* options() const { return options_; }
    // Reads the action again.
    void apply();

private:
    ActionsPageModel* model_;
    std::shared_ptr<BreakAction> action_;
    ActionHeader* header_ = nullptr;
    QLabel* icon_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QWidget* offsetSlot_ = nullptr;
    IntervalPickerField* offsetPicker_ = nullptr;
    QComboBox* stage_ = nullptr;
    QToolButton* preview_ = nullptr;
    QToolButton* remove_ = nullptr;
    QWidget* buttonTitleRow_ = nullptr;
    QLineEdit* buttonTitle_ = nullptr;
    ActionOptions* options_ = nullptr;
    bool applying_ = false;
};

}  // namespace lumivex
