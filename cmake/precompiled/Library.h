// Headers nearly every file of ours parses, compiled once per target (target_precompile_headers).
// Only headers that declare nothing outside Qt and std: no X11 or system API headers, and not
// QGuiApplication, which brings X11's global Display.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

// Qt's own macros say which modules the target links.
#ifdef QT_GUI_LIB
#include <QColor>
#include <QImage>
#include <QPainter>
#endif
#ifdef QT_WIDGETS_LIB
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#endif
