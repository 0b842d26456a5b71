#pragma once

#include <QScrollArea>

class QFrame;
class QLabel;
class QToolButton;

namespace lumivex {

class ScheduleBasicsView;
class ScheduleDueView;
class ScheduleNaturalView;
class SchedulePageModel;
class SettingsHighlighter;

// The Schedule page's content: the basics, then, behind "Show More Options", the natural-break and
// due sections. It follows the model without being rebuilt, and registers its tagged rows with
// the highlighter whenever one is laid out, shown or hidden.
class ScheduleView final : public QScrollArea {
    Q_OBJECT
public:
    ScheduleView(SchedulePageModel* model, std::shared_ptr<SettingsHighlighter> highlighter, QWidget* parent = nullptr);
    void apply();

    QWidget* content() const { return content_; }
    ScheduleBasicsView* basicsView() const { return basics_; }
    ScheduleNaturalView* naturalView() const { return natural_; }
    ScheduleDueView* dueView() const { return due_; }
    QToolButton* moreOptionsButton() const { return moreOptions_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void registerHighlightTargets();

    SchedulePageModel* model_;
    std::shared_ptr<SettingsHighlighter> highlighter_;
    QWidget* content_;
    ScheduleBasicsView* basics_;
    QFrame* divider_;
    QToolButton* moreOptions_;
    ScheduleNaturalView* natural_;
    QLabel* priorityNote_;
    QFrame* naturalDivider_;
    ScheduleDueView* due_;
};

}  // namespace lumivex
