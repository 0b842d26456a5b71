#pragma once

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ReducedMotion.h"
#include "platform/Subscription.h"
#include "settings-ui/base/SettingsHighlightOverlay.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace lumivex {



// Points one setting out for a while: scrolls it into view, outlines it in green, pulses, fades
// and clears the outline 30 seconds later (steady for 30 seconds when motion is reduced). Panes and
// pages register, per destination path, the widgets or the rectangle that stand for the setting.
// Main thread only; every delayed step runs on the main queue.
class SettingsHighlighter final : public QObject {
    Q_OBJECT
public:
    static constexpr double revealDelay = 0.25;
    static constexpr double pulseSeconds = 7.8;
    static constexpr double fadeSeconds = 22.2;
    static constexpr double steadySeconds = 30.0;

    SettingsHighlighter(std::shared_ptr<MainQueue> queue, std::shared_ptr<NotificationCenter> center,
                        std::shared_ptr<ReducedMotion> reducedMotion);
    ~SettingsHighlighter() override;

    // The target of the path becomes the rectangle in the view's coordinates.
    void registerTargetInView(QWidget* view, const QRectF& rect, const QString& path);
    // The target becomes the union of the controls that can be seen (followed as they move); none
    // visible removes the path's target.
    void registerTargetInView(QWidget* view, const QList<QWidget*>& controls, const QString& path);
    // Only the very view that registered the path removes it.
    void unregisterTargetInView(QWidget* view, const QString& path);
    // Ends the attention, whatever the view.
    void clearAttentionInView(QWidget* view);
    void clearMessageAttention();
    // Starts the attention for the path (what the highlight notification does).
    void showMessageAttention(const QString& path);

    std::optional<QString> messageAttentionPath() const { return messageAttentionPath_; }
    bool hasTarget(const QString& path) const { return targets_.contains(path); }
    // The target's rectangle in its view's coordinates now; none without a visible target.
    std::optional<QRectF> targetRect(const QString& path) const;
    SettingsHighlightOverlay* overlay() const { return overlay_; }
    int announcements() const { return announcements_; }

private:
    struct Target {
        QPointer<QWidget> view;
        QRectF rect;
        // When set, the rectangle is the union of these that can be seen, taken at each update.
        QList<QPointer<QWidget>> controls;
        bool byControls = false;
    };

    static bool isShown(const QWidget* widget);
    std::optional<QRectF> rectOf(const Target& target) const;
    void updateOverlays(bool animate);
    void revealTarget(const QString& path, bool animate);
    void startAttention(const QString& path);
    void endAttention();

    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<ReducedMotion> reducedMotion_;
    QHash<QString, Target> targets_;
    std::optional<QString> messageAttentionPath_;
    // Raised by every start and end, so the steps of an older sequence do nothing.
    quint64 generation_ = 0;
    QPointer<SettingsHighlightOverlay> overlay_;
    Subscription observer_;
    int announcements_ = 0;
};

}  // namespace lumivex
