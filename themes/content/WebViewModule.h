#pragma once

#include "themes/content/WebDocumentView.h"
#include "themes/content/WebView.h"

#include <QByteArray>
#include <QString>

// The web module: the web engine's views, in a library of their own that a program maps only when
// it first shows a page, so neither program pays for the engine at start or at rest.
namespace lumivex::WebViewModule {

inline const QString fileName = QStringLiteral("lumivex-web.so");

// Beside lumivex-break of this installation (both programs' build folder, or the installed
// helpers' folder); never a search path.
QString defaultPath();

// Whether the engine may start in this process. As root it starts only with its sandbox turned off,
// and otherwise takes the whole process down; the program never turns it off itself.
bool sandboxAllows(bool runsAsRoot, const QByteArray& disableSandbox, const QByteArray& chromiumFlags);

// A maker of views from the module at `modulePath`, loaded at the first view asked for. When the
// module cannot be loaded or the engine may not start, it makes none and says why once.
WebViewFactory factory(const QString& modulePath, WebViewEnvironment environment);

// A maker of document views (an off-the-record profile, nothing stored) from the same module,
// loaded at the first view asked for.
WebDocumentViewFactory documentFactory(const QString& modulePath, std::function<void(const QString& line)> log);

// Gives the web engine the OpenGL context it expects to be shared by all, before its library is
// loaded (which otherwise warns that it was loaded too late) and before its first profile (which
// reads the context's format). Nothing is loaded for it; the application's attribute for shared
// contexts is left alone, since set before the application exists it makes Qt load the OpenGL
// driver at start, and set later it only warns.
void provideShareContext();

// This program's environment: its own profile and folders, its log.
WebViewEnvironment programEnvironment();

}  // namespace lumivex::WebViewModule
