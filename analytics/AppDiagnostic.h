#pragma once

#include "core/JsonReader.h"
#include "platform/DiagnosticSource.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace lumivex {

// One diagnostic report as sent: the kind of fault, its time range, the environment, a few texts and
// measurements, and the call stacks flattened into frames. Its reportID is the SHA-256 of its own
// canonical encoding (with an empty reportID), so the same fault reported twice is stored once.
struct AppDiagnostic {
    struct Frame {
        qint64 thread = 0;
        std::optional<qint64> parent;
        std::optional<QString> binaryUUID;
        std::optional<QString> binaryName;
        std::optional<QString> address;
        std::optional<QString> offset;
        std::optional<qint64> samples;

        QJsonObject toJson() const;
        static Frame decode(const JsonReader& reader);
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    static constexpr int threadLimit = 256;
    static constexpr int frameLimit = 2048;
    static constexpr int depthLimit = 128;

    qint64 schemaVersion = 1;
    QString product = QStringLiteral("lumivex");
    QString reportID;
    QString kind;
    double startedAt = 0;  // seconds since 1970
    double endedAt = 0;
    QString appVersion;
    QString appBuild;
    QString osVersion;
    QString architecture;
    QString edition;
    QMap<QString, QString> exception;
    QMap<QString, double> measurements;
    std::vector<Frame> frames;

    QJsonObject toJson() const;
    // Every key is required; throws DecodingError.
    static AppDiagnostic decode(const JsonReader& reader);
    friend bool operator==(const AppDiagnostic&, const AppDiagnostic&) = default;
};

// The record of a crash, hang, CPU or disk-write report; none for another kind. The error text when
// the canonical encoding fails.
std::variant<std::monostate, AppDiagnostic, QString> makeAppDiagnostic(const DiagnosticReport& report,
                                                                       const QString& edition);

void appendFrames(const DiagnosticReport::Frame& frame, qint64 thread, std::optional<qint64> parent, int depth,
                  std::vector<AppDiagnostic::Frame>& frames);

}  // namespace lumivex
