#include "themes/content/WebViewModule.h"

#include <QOpenGLContext>

// Qt's own modules set the shared context through this; it is exported for them.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace lumivex::WebViewModule {

void provideShareContext() {
    if (QOpenGLContext::globalShareContext()) return;
    // Never created: the engine only reads its format, and draws in software. Created, it would
    // load the OpenGL driver and its threads (tens of MiB) into a program that draws nothing with it.
    // It lives as long as the program, as Qt's own would.
    qt_gl_set_global_share_context(new QOpenGLContext);
}

}  // namespace lumivex::WebViewModule
