/*
 * Appends each session to a file as one compact JSON line and calls the completion once, on the
 * caller's thread, whatever the outcome.
 */
#include "platform/JsonLinesHealthStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumivex {

JsonLinesHealthStore::JsonLinesHealthStore(QString filePath) : filePath_(std::move(filePath)) {}

void JsonLinesHealthStore::saveMindfulSession(Date start, Date end, Completion completion) {
    const QString startText = start.toISOString();
    const QString endText = end.toISOString();
    // Checked before the folder or file is touched, so a refused session leaves nothing behind.
    if (startText.isEmpty() || endText.isEmpty()) {
        completion(false, QStringLiteral("the session's dates cannot be written"));
        return;
    }
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("mindfulSession")},
                       {QStringLiteral("value"), 0},
                       {QStringLiteral("startDate"), startText},
                       {QStringLiteral("endDate"), endText}};
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line.append('\n');

    // The result is not looked at: if the folder cannot be made, the open below fails and supplies
    // the error text.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QFile file(filePath_);
    // One write of a whole line in append mode, so earlier sessions are never touched.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        completion(false, file.errorString());
        return;
    }
    // A line cut short by an earlier failure must not swallow this one.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n") line.prepend('\n');
    // write() may only fill the file's buffer, so the flush is what shows a full disk. The error
    // text is taken before close(), which clears it.
    if (file.write(line) != line.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        completion(false, error);
        return;
    }
    file.close();
    completion(true, std::nullopt);
}

}  // namespace lumivex
