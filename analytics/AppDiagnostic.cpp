/*
 * Turns a platform DiagnosticReport into the flat record that is stored and sent, and converts
 * that record to and from JSON. makeAppDiagnostic picks the texts and numbers that belong to the
 * report's kind, lets appendFrames flatten the call stacks into one list, and last of all derives
 * the reportID from the encoded record. toJson and decode mirror each other key by key, so a key
 * changed in one has to change in the other, or queued files can no longer be read back.
 */
#include "analytics/AppDiagnostic.h"

#include "analytics/AnalyticsEncoder.h"
#include "analytics/TextLimits.h"
#include "core/DigestHelpers.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace lumivex {

namespace {

// These limits are passed to graphemePrefix and help a record stay under
// DiagnosticQueue::sizeLimit, above which it is dropped whole. For scale, 2048 frames with
// 128-byte names already spend 262144 of the 524288 bytes on names.
constexpr int longTextLimit = 4096;
constexpr int shortTextLimit = 256;
constexpr int binaryNameLimit = 128;

}  // namespace

// An absent optional leaves its key out instead of writing a null, which keeps a long frame list
// small. Only thread is written for every frame.
QJsonObject AppDiagnostic::Frame::toJson() const {
    QJsonObject object{{QStringLiteral("thread"), thread}};
    if (parent) object.insert(QStringLiteral("parent"), *parent);
    if (binaryUUID) object.insert(QStringLiteral("binaryUUID"), *binaryUUID);
    if (binaryName) object.insert(QStringLiteral("binaryName"), *binaryName);
    if (address) object.insert(QStringLiteral("address"), *address);
    if (offset) object.insert(QStringLiteral("offset"), *offset);
    if (samples) object.insert(QStringLiteral("samples"), *samples);
    return object;
}

AppDiagnostic::Frame AppDiagnostic::Frame::decode(const JsonReader& reader) {
    // The values fill Frame by position, so their order must be the order of its fields. Four
    // neighbours share the type optional<QString>, and swapping two of them would still compile.
    return {reader.integer(QStringLiteral("thread")),        reader.optionalInteger(QStringLiteral("parent")),
            reader.optionalString(QStringLiteral("binaryUUID")), reader.optionalString(QStringLiteral("binaryName")),
            reader.optionalString(QStringLiteral("address")),    reader.optionalString(QStringLiteral("offset")),
            reader.optionalInteger(QStringLiteral("samples"))};
}

QJsonObject AppDiagnostic::toJson() const {
    QJsonObject exceptionObject;
    for (auto it = exception.begin(); it != exception.end(); ++it) exceptionObject.insert(it.key(), it.value());
    QJsonObject measurementObject;
    for (auto it = measurements.begin(); it != measurements.end(); ++it) measurementObject.insert(it.key(), it.value());
    QJsonArray frameArray;
    for (const Frame& frame : frames) frameArray.append(frame.toJson());
    // Every top-level key is written, even when its value is empty, reportID included. This output
    // is also what gets hashed, so adding, renaming or dropping a key gives the same fault a
    // different reportID.
    return {{QStringLiteral("schemaVersion"), schemaVersion},
            {QStringLiteral("product"), product},
            {QStringLiteral("reportID"), reportID},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("startedAt"), startedAt},
            {QStringLiteral("endedAt"), endedAt},
            {QStringLiteral("appVersion"), appVersion},
            {QStringLiteral("appBuild"), appBuild},
            {QStringLiteral("osVersion"), osVersion},
            {QStringLiteral("architecture"), architecture},
            {QStringLiteral("edition"), edition},
            {QStringLiteral("exception"), exceptionObject},
            {QStringLiteral("measurements"), measurementObject},
            {QStringLiteral("frames"), frameArray}};
}

// Starts from a default record and overwrites each field, so the defaults of schemaVersion and
// product do not survive. Whether the values read are acceptable is decided by the caller:
// DiagnosticQueue::step compares both.
AppDiagnostic AppDiagnostic::decode(const JsonReader& reader) {
    AppDiagnostic record;
    record.schemaVersion = reader.integer(QStringLiteral("schemaVersion"));
    record.product = reader.string(QStringLiteral("product"));
    record.reportID = reader.string(QStringLiteral("reportID"));
    record.kind = reader.string(QStringLiteral("kind"));
    record.startedAt = reader.number(QStringLiteral("startedAt"));
    record.endedAt = reader.number(QStringLiteral("endedAt"));
    record.appVersion = reader.string(QStringLiteral("appVersion"));
    record.appBuild = reader.string(QStringLiteral("appBuild"));
    record.osVersion = reader.string(QStringLiteral("osVersion"));
    record.architecture = reader.string(QStringLiteral("architecture"));
    record.edition = reader.string(QStringLiteral("edition"));
    // The keys inside exception and measurements depend on the kind of report, so they are taken
    // as found. Only the value type is fixed: text in the first, a number in the second.
    const JsonReader exception = reader.object(QStringLiteral("exception"));
    for (auto it = exception.object().begin(); it != exception.object().end(); ++it)
        record.exception.insert(it.key(), exception.string(it.key()));
    const JsonReader measurements = reader.object(QStringLiteral("measurements"));
    for (auto it = measurements.object().begin(); it != measurements.object().end(); ++it)
        record.measurements.insert(it.key(), measurements.number(it.key()));
    const QJsonArray frames = reader.array(QStringLiteral("frames"));
    for (int i = 0; i < frames.size(); ++i)
        record.frames.push_back(Frame::decode(reader.element(QStringLiteral("frames"), frames, i)));
    return record;
}

// Walks the tree depth first and writes each frame before its children. A root with children A and
// B, where A has a child C, gives root 0, A 1 (parent 0), C 2 (parent 1), B 3 (parent 0). The
// parent is an index into the whole list, not into the thread's part of it.
void appendFrames(const DiagnosticReport::Frame& frame, qint64 thread, std::optional<qint64> parent, int depth,
                  std::vector<AppDiagnostic::Frame>& frames) {
    // Frames past either limit are left out together with everything below them. Depth counts from
    // 0, so levels 0 to 127 are kept. A parent is already in the list when its children are
    // visited, so cutting here leaves no index pointing at a missing frame.
    if (frames.size() >= std::size_t(AppDiagnostic::frameLimit) || depth >= AppDiagnostic::depthLimit) return;
    // Taken before the push, when the size equals the index this frame is about to get.
    const qint64 position = qint64(frames.size());
    AppDiagnostic::Frame flat;
    flat.thread = thread;
    flat.parent = parent;
    // Only the part after the last slash is kept, so "/opt/tool/lib/libx.so" becomes "libx.so" and
    // the folders stay out of the record.
    if (frame.binaryName) flat.binaryName = graphemePrefix(frame.binaryName->section(QLatin1Char('/'), -1), binaryNameLimit);
    if (frame.binaryUUID) flat.binaryUUID = frame.binaryUUID->toString(QUuid::WithoutBraces).toUpper();
    // Written as decimal text because many JSON readers hold numbers as doubles, which are exact
    // only up to 2^53; a large address could come back changed.
    if (frame.address) flat.address = QString::number(*frame.address);
    if (frame.offsetIntoBinaryTextSegment) flat.offset = QString::number(*frame.offsetIntoBinaryTextSegment);
    flat.samples = frame.sampleCount;
    frames.push_back(std::move(flat));
    for (const DiagnosticReport::Frame& sub : frame.subFrames) appendFrames(sub, thread, position, depth + 1, frames);
}

std::variant<std::monostate, AppDiagnostic, QString> makeAppDiagnostic(const DiagnosticReport& report,
                                                                       const QString& edition) {
    AppDiagnostic record;
    using Kind = DiagnosticReport::Kind;
    // Each kind fills only the entries its report has, so a missing measurement is an absent key
    // and not a zero. There is no default case: a Kind added later would run on with an empty kind
    // unless it is handled here.
    switch (report.kind) {
    case Kind::crash:
        record.kind = QStringLiteral("crash");
        if (report.exceptionCode) record.exception.insert(QStringLiteral("exceptionCode"), QString::number(*report.exceptionCode));
        if (report.terminationReason)
            record.exception.insert(QStringLiteral("terminationReason"), graphemePrefix(*report.terminationReason, longTextLimit));
        if (report.terminationCategory)
            record.exception.insert(QStringLiteral("terminationCategory"), graphemePrefix(*report.terminationCategory, shortTextLimit));
        if (report.exceptionReason) {
            record.exception.insert(QStringLiteral("description"), graphemePrefix(report.exceptionReason->composedMessage, longTextLimit));
            record.exception.insert(QStringLiteral("name"), graphemePrefix(report.exceptionReason->exceptionName, shortTextLimit));
            record.exception.insert(QStringLiteral("class"), graphemePrefix(report.exceptionReason->className, shortTextLimit));
        }
        // The exception map holds texts and measurements holds doubles, so these integers are
        // stored as numbers while exceptionCode above is stored as text.
        if (report.exceptionType) record.measurements.insert(QStringLiteral("exceptionType"), double(*report.exceptionType));
        if (report.signal) record.measurements.insert(QStringLiteral("signal"), double(*report.signal));
        break;
    case Kind::hang:
        record.kind = QStringLiteral("hang");
        if (report.hangSeconds) record.measurements.insert(QStringLiteral("hangSeconds"), *report.hangSeconds);
        break;
    case Kind::cpuException:
        record.kind = QStringLiteral("cpu");
        if (report.totalCPUSeconds) record.measurements.insert(QStringLiteral("cpuSeconds"), *report.totalCPUSeconds);
        if (report.totalSampledSeconds) record.measurements.insert(QStringLiteral("sampledSeconds"), *report.totalSampledSeconds);
        break;
    case Kind::diskWriteException:
        record.kind = QStringLiteral("disk");
        if (report.totalBytesWritten) record.measurements.insert(QStringLiteral("bytesWritten"), *report.totalBytesWritten);
        break;
    case Kind::other:
        return std::monostate{};
    }
    // The thread number is the position in the report's list. The frame limit is shared by all
    // threads: if thread 0 yields 2048 frames, the later ones add none.
    const std::size_t threads = std::min<std::size_t>(report.callStackThreads.size(), AppDiagnostic::threadLimit);
    for (std::size_t t = 0; t < threads; ++t)
        for (const DiagnosticReport::Frame& root : report.callStackThreads[t].rootFrames)
            appendFrames(root, qint64(t), std::nullopt, 0, record.frames);
    record.startedAt = report.start.timeIntervalSince1970();
    record.endedAt = report.end.timeIntervalSince1970();
    record.appVersion = report.environment.applicationVersion;
    record.appBuild = report.environment.applicationBuildVersion;
    record.osVersion = report.environment.osVersion;
    record.architecture = report.environment.platformArchitecture;
    record.edition = edition;

    QString error;
    // This must stay after the last field is set and before reportID is: the hash covers the
    // record with an empty reportID. The times and the edition are part of it, so two crashes with
    // equal stacks but different start times get different IDs. To check an ID, blank it in the
    // record, encode again and compare.
    const std::optional<QByteArray> canonical = makeAnalyticsEncoder().encode(record.toJson(), &error);
    if (!canonical) return error;
    record.reportID = hexComponents(QCryptographicHash::hash(*canonical, QCryptographicHash::Sha256)).join(QString());
    return record;
}

}  // namespace lumivex
