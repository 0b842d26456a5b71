#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace lumivex {

// Opens an address with the desktop's opener (xdg-open) and tells when it could not: the opener
// missing, or failing within `failureWindow` seconds (no browser or file manager installed). An
// opener still running after that has handed the address on; how that program ends is not the
// link's failure. `failed` gets why, in the opener's own words where it gave any.
void openLink(const QUrl& address, std::function<void(const QString& why)> failed,
              const QString& opener = QStringLiteral("xdg-open"));
constexpr double failureWindow = 10.0;

// What the user is told: "Lumivex could not open <address>." and why.
QString linkFailureText(const QUrl& address);

}  // namespace lumivex
