/*
 * Overloads of PrintTo, which gtest calls to show both sides of a failed comparison. Those for Qt
 * types stand in the global namespace, where these types live, because gtest finds them by
 * argument-dependent lookup. They are inline so that several test sources of one program can
 * include them. The one for QColor exists only in builds with Qt GUI.
 */
#pragma once
// Readable gtest failure output for Qt and project values. Include in tests that compare them.

#include "platform/Date.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <QUrl>
#if defined(QT_GUI_LIB)
#include <QColor>
#endif

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QJsonObject& o, std::ostream* os) {
    *os << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
// A JSON document holds an object or an array, not a bare value, so the value is wrapped: the
// number 5 prints as {"v":5}.
inline void PrintTo(const QJsonValue& v, std::ostream* os) {
    *os << QJsonDocument(QJsonObject{{QStringLiteral("v"), v}}).toJson(QJsonDocument::Compact).toStdString();
}

// Times with their zone, so two that differ only by it tell which: "2026-12-18T09:00:00.000Z".
inline void PrintTo(const QDateTime& d, std::ostream* os) {
    if (!d.isValid()) {
        *os << "QDateTime(invalid)";
        return;
    }
    *os << d.toString(Qt::ISODateWithMs).toStdString();
    // The ISO text carries only the offset, so the zone id is added to tell apart two zones that
    // share one.
    if (d.timeSpec() == Qt::TimeZone) *os << " [" << d.timeZone().id().toStdString() << "]";
    // Local times have no offset in their ISO text, so they are marked.
    if (d.timeSpec() == Qt::LocalTime) *os << " [local]";
}
// An invalid date has an empty text, which would leave a blank in the failure message.
inline void PrintTo(const QDate& d, std::ostream* os) {
    *os << (d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string("QDate(invalid)"));
}
inline void PrintTo(const QTime& t, std::ostream* os) {
    *os << (t.isValid() ? t.toString(Qt::ISODateWithMs).toStdString() : std::string("QTime(invalid)"));
}
inline void PrintTo(const QUrl& u, std::ostream* os) { *os << "QUrl(" << u.toString().toStdString() << ")"; }
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "QPoint(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << "QPointF(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "QRectF(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << "QSize(" << s.width() << "x" << s.height() << ")"; }
inline void PrintTo(const QSizeF& s, std::ostream* os) { *os << "QSizeF(" << s.width() << "x" << s.height() << ")"; }
#if defined(QT_GUI_LIB)
// The alpha comes first, so opaque red prints as #ffff0000 and colours that differ only in
// transparency look different.
inline void PrintTo(const QColor& c, std::ostream* os) {
    *os << (c.isValid() ? c.name(QColor::HexArgb).toStdString() : std::string("QColor(invalid)"));
}
#endif

namespace lumivex {
// Stands in the namespace of Date, or gtest would not find it.
inline void PrintTo(const Date& d, std::ostream* os) {
    *os << d.toISOString().toStdString() << " (" << d.timeIntervalSinceReferenceDate() << ")";
}
}  // namespace lumivex
