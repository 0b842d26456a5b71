#pragma once

#include <QString>

namespace lumivex {

// What an action shows as its icon, independent of any GUI toolkit (the model is also built into
// the break helper): either a named symbol, or the desktop's icon for a file type. The views turn
// it into a picture.
struct ActionIcon {
    enum class Source { symbol, fileType };

    Source source = Source::symbol;
    // The symbol name for Source::symbol; the MIME type name (e.g. "application/x-shellscript")
    // for Source::fileType.
    QString name;
    // The desktop icon name of that file type (freedesktop icon naming); empty for symbols.
    QString themeIconName;
    QString accessibilityDescription;
    // Points along each side; 0 means the view's own size.
    int size = 0;

    bool operator==(const ActionIcon&) const = default;
};

}  // namespace lumivex
