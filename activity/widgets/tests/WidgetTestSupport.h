#pragma once
// Small helpers shared by the activity views' tests.

#include <QDir>
#include <QString>
#include <QWidget>
#include "platform/testing/Printers.h"

namespace lumivex::testkit {

// Keeps an offscreen grab of the widget as a test artefact.
inline void keepScreenshot(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace lumivex::testkit
