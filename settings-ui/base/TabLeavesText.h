#pragma once

class QPlainTextEdit;

namespace lumivex {

// A box of several lines is a field like any other to the keyboard: Tab and Shift+Tab move on, as
// they do from every other control of the window, so a keyboard user is never caught in it.
enum class TabAsText {
    never,     // a tab has no place in what the field holds
    ctrlTab,   // the field takes tabs: Ctrl+Tab types one
};
void letTabLeave(QPlainTextEdit* field, TabAsText tabs);

}  // namespace lumivex
