#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumivex {

// The test build's way in to its control panels, one command a line on standard input, one answer
// a line on standard output:
//   panels                  -> a JSON array: per panel its screen, frame, visibility and buttons
//   click <panel> <button>  -> "clicked", or "no such button"; a mouse click on the button whose
//                              text is (or ends with) <button>, on the panel at that index
//   key <Tab|Space|Return>  -> "typed", or "no focus"; the key given to the focused widget
class PanelDriver final : public QObject {
public:
    explicit PanelDriver(QObject* parent = nullptr);

private:
    void readCommand();

    QSocketNotifier* input_;
};

}  // namespace lumivex
