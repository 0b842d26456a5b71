/*
 * Walks two JSON trees in step, the value as read and the value as written back, and collects the
 * path of each spot where they part. The recursion starts at the root with an empty path,
 * lengthens it by ".key" or "[index]" on the way down, and appends to one list shared by all
 * levels.
 */
#include "core/JsonKeyPaths.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lumivex {
namespace {

void collect(const QJsonValue& read, const QJsonValue& written, const QString& path, bool withChangedValues,
             QStringList& paths) {
    if (read.isObject() && written.isObject()) {
        const QJsonObject readObject = read.toObject();
        const QJsonObject writtenObject = written.toObject();
        for (auto it = readObject.begin(); it != readObject.end(); ++it) {
            if (it.value().isNull()) continue;
            const QString keyPath = path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key();
            if (!writtenObject.contains(it.key()))
                paths.append(keyPath);
            else
                collect(it.value(), writtenObject.value(it.key()), keyPath, withChangedValues, paths);
        }
    } else if (read.isArray() && written.isArray() && read.toArray().size() == written.toArray().size()) {
        // Elements pair up by index, which needs equal lengths. Arrays of different sizes are
        // compared whole instead and give one path, if changed values are wanted.
        const QJsonArray readArray = read.toArray();
        const QJsonArray writtenArray = written.toArray();
        for (int i = 0; i < readArray.size(); ++i)
            collect(readArray.at(i), writtenArray.at(i), path + QStringLiteral("[%1]").arg(i), withChangedValues, paths);
    } else if (withChangedValues && read != written) {
        paths.append(path);
    }
}

}  // namespace

QStringList droppedKeyPaths(const QJsonValue& read, const QJsonValue& written, bool withChangedValues) {
    QStringList paths;
    collect(read, written, QString(), withChangedValues, paths);
    return paths;
}

}  // namespace lumivex
