#pragma once

#include <QIcon>
#include <QImage>

namespace lumivex {

// The program's window icon at the sizes desktops draw it (16 to 128 pixels), made from one large
// picture. X sends every size in one property request: together they stay well under the 256 KiB
// that any X server takes, also one without big requests (256 pixels alone would not).
QIcon windowIconFrom(const QImage& picture);

// The 32-bit words of the icon property X is sent for the icon: a width, a height and the pixels
// of each size.
qint64 windowIconWords(const QIcon& icon);

// Sets the application's window icon unless it already shows that picture: at quit the program
// puts back the icon it started with, and sending it again then, with the display perhaps already
// gone, changes nothing and only makes Qt warn.
void setApplicationWindowIcon(const QIcon& icon);

}  // namespace lumivex
