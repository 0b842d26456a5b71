#pragma once
// A controller of one view with child controllers, which Qt lacks and panes that swap their
// pages need. It owns its view (made on first use by loadView) and its children; a child that leaves
// its parent belongs to the caller again.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace lumivex {

class Storyboard;

enum class TransitionOptions {
    None,        // at once
    SlideLeft,   // the new view comes in from the right
    SlideRight,  // the new view comes in from the left
};

class ViewController : public QObject {
    Q_OBJECT
public:
    // Seconds a sliding transition takes.
    static constexpr double transitionDuration = 0.25;

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return !view_.isNull(); }
    // Takes ownership of the view; an earlier view is deleted.
    void setView(QWidget* view);

    ViewController* parentViewController() const { return parent_; }
    QList<ViewController*> childViewControllers() const;
    // Takes the child from any earlier parent; no change when it is a child already.
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();

    std::shared_ptr<const Storyboard> storyboard() const { return storyboard_; }
    void setStoryboard(std::shared_ptr<const Storyboard> storyboard) { storyboard_ = std::move(storyboard); }

    // Puts `to`'s view where `from`'s view is (in `from`'s parent widget, else in this view) and
    // takes `from`'s view away, sliding when asked; the completion runs when `from`'s view is gone.
    // Throws std::invalid_argument unless both are children of this controller.
    virtual void transitionFromViewController(ViewController* from, ViewController* to, TransitionOptions options,
                                              const std::function<void()>& completion);

    // For log lines: the class, address and object name; "(null)" for none.
    static QString description(const QObject* controller);

protected:
    // Makes the view on first use; a plain widget unless overridden.
    virtual QWidget* loadView();
    // Runs once, right after loadView, with the view in place.
    virtual void viewDidLoad() {}

private:
    QPointer<QWidget> view_;
    QPointer<ViewController> parent_;
    QList<QPointer<ViewController>> children_;
    std::shared_ptr<const Storyboard> storyboard_;
};

// Takes the view out of its parent widget (and that widget's layout), keeping it hidden.
void removeViewFromSuperview(QWidget* view);

}  // namespace lumivex
