#pragma once

#include <QObject>

class QWidget;

namespace lumivex {

// Keeps the mouse wheel for scrolling the page: a pop-up, slider or number field under the pointer
// changes by the wheel only once it has focus (a click or Tab gives it focus, the wheel no longer
// does); until then the wheel goes on to the scroll area it lies in. Covers the controls a page
// holds and those it makes later (rows and options that come and go).
//
// It also keeps Tab for the controls: a scroll area of the page is no Tab stop of its own (it
// would take the focus and show none), Tab goes on to the controls inside, which the scroll area
// brings into view.
class WheelGuard final : public QObject {
    Q_OBJECT
public:
    // Guards every control in the widget's tree, now and later (once per tree); the guard lives
    // as long as the widget.
    static void install(QWidget* root);
    // Whether the widget is a kind of control whose value the wheel changes.
    static bool changesByWheel(const QObject* widget);
    // Whether the widget is a box of controls that scrolls (not a list or a text, which show their
    // focus).
    static bool isScrollingBox(const QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QWidget* root);
    void watch(QObject* object);
};

}  // namespace lumivex
