#pragma once

#include "settings-ui/sidebar/SidebarContentRow.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QWidget;

namespace lumivex {

class Interval;

// The sidebar's rows and the state of the list itself: the selection as the controller reports
// it, hover, the focused duration picker, a break drag, collapsed groups, reveal requests and the
// header's flags. Setters notify only on a change; assigning the rows, a reveal request and a
// group expanded by a reveal or a selection always notify. Main thread only.
class SidebarContentModel final : public QObject {
    Q_OBJECT
public:
    // (action, identifier, the widget that stands for the row or button, or none)
    using ActionHandler = std::function<void(const QString&, const QString&, QWidget*)>;
    // (dragged identifier, target identifier, placed after the target)
    using MoveHandler = std::function<void(const QString&, const QString&, bool)>;
    // A manual break's row picked a new duration.
    using DurationHandler = std::function<void(const std::shared_ptr<BreakBridge>&, std::shared_ptr<Interval>)>;

    SidebarContentModel(bool statusView, ActionHandler actionHandler, MoveHandler moveHandler);

    const QList<SidebarContentRow>& rows() const { return rows_; }
    const std::optional<QString>& selectedIdentifier() const { return selectedIdentifier_; }
    void setSelectedIdentifier(const std::optional<QString>& identifier);
    const std::optional<QString>& hoveredIdentifier() const { return hoveredIdentifier_; }
    void setHoveredIdentifier(const std::optional<QString>& identifier);
    const std::optional<QString>& focusedIntervalIdentifier() const { return focusedIntervalIdentifier_; }
    const std::optional<QString>& draggedIdentifier() const { return draggedIdentifier_; }
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);
    const QSet<QString>& collapsedGroups() const { return collapsedGroups_; }
    void setCollapsedGroups(const QSet<QString>& groups);
    void toggleGroup(const QString& group);
    // Removes the group, always notifying (a reveal or a selection inside it).
    void expandGroup(const QString& group);
    const std::optional<QString>& revealIdentifier() const { return revealIdentifier_; }
    int revealGeneration() const { return revealGeneration_; }
    void requestReveal(const QString& identifier);
    const std::optional<QStringList>& originalBreakIdentifiers() const { return originalBreakIdentifiers_; }
    bool paused() const { return paused_; }
    void setPaused(bool paused);
    bool hidePause() const { return hidePause_; }
    void setHidePause(bool hide);
    bool statusView() const { return statusView_; }
    void setStatusView(bool statusView);
    const ActionHandler& actionHandler() const { return actionHandler_; }
    const MoveHandler& moveHandler() const { return moveHandler_; }
    const DurationHandler& durationHandler() const { return durationHandler_; }
    void setDurationHandler(DurationHandler handler) { durationHandler_ = std::move(handler); }

    // The rows outside collapsed groups (headings always).
    QList<SidebarContentRow> visibleRows() const;
    // During a drag, keeps the dragged order (or cancels it when a break came or went).
    void applyRows(const QList<SidebarContentRow>& rows);
    bool beginDrag(const QString& identifier);
    void moveDraggedBreak(int index);
    void endDrag(bool commit);
    void moveSelection(int offset);
    void setFocusedInterval(bool focused, const QString& identifier);
    QStringList breakIdentifiers() const;

    // The break rows placed in the given order; everything else keeps its place.
    static QList<SidebarContentRow> reorderedRows(const QList<SidebarContentRow>& rows, const QStringList& order);

signals:
    void rowsChanged();
    void selectedIdentifierChanged();
    void hoveredIdentifierChanged();
    void focusedIntervalIdentifierChanged();
    void draggedIdentifierChanged();
    void scrollOffsetChanged();
    void collapsedGroupsChanged();
    void revealRequested();
    void pausedChanged();
    void hidePauseChanged();
    void statusViewChanged();

private:
    void setRows(QList<SidebarContentRow> rows);

    QList<SidebarContentRow> rows_;
    std::optional<QString> selectedIdentifier_;
    std::optional<QString> hoveredIdentifier_;
    std::optional<QString> focusedIntervalIdentifier_;
    DurationHandler durationHandler_;
    std::optional<QString> draggedIdentifier_;
    double scrollOffset_ = 0;
    QSet<QString> collapsedGroups_;
    std::optional<QString> revealIdentifier_;
    int revealGeneration_ = 0;
    std::optional<QStringList> originalBreakIdentifiers_;
    bool paused_ = false;
    bool hidePause_ = false;
    bool statusView_;
    ActionHandler actionHandler_;
    MoveHandler moveHandler_;
};

}  // namespace lumivex
