/*
 * Reads a program's name, versions and identifiers out of a JSON object and keeps one shared copy
 * for the running program. The named getters go through stringForKey, which turns a missing or
 * non-text value into an empty text. The shared copy sits behind a mutex and is handed out by
 * value, so a later setMain does not change what a caller already holds.
 */
#include "platform/BundleInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <mutex>

namespace lumivex {
namespace {

std::mutex mainMutex;
std::optional<BundleInfo> mainOverride;
// Filled by the first main() call that finds no override, then kept. A missing or malformed
// resource is remembered as an empty dictionary and is not read again.
std::optional<BundleInfo> mainLoaded;

}  // namespace

std::optional<BundleInfo> BundleInfo::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return BundleInfo(doc.object());
}

BundleInfo BundleInfo::main() {
    std::lock_guard lock(mainMutex);
    if (mainOverride) return *mainOverride;
    if (!mainLoaded) mainLoaded = fromFile(mainResourcePath).value_or(BundleInfo());
    return *mainLoaded;
}

void BundleInfo::setMain(std::optional<BundleInfo> info) {
    std::lock_guard lock(mainMutex);
    // Passing none lifts the override, so main() goes back to the resource.
    mainOverride = std::move(info);
}

std::optional<QString> BundleInfo::stringForKey(const QString& key) const {
    const QJsonValue value = info_.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

QString BundleInfo::bundleName() const { return stringForKey(QStringLiteral("CFBundleName")).value_or(QString()); }
QString BundleInfo::shortVersionString() const {
    return stringForKey(QStringLiteral("CFBundleShortVersionString")).value_or(QString());
}
QString BundleInfo::bundleVersion() const { return stringForKey(QStringLiteral("CFBundleVersion")).value_or(QString()); }
QString BundleInfo::bundleIdentifier() const {
    return stringForKey(QStringLiteral("CFBundleIdentifier")).value_or(QString());
}
QString BundleInfo::edition() const { return stringForKey(QStringLiteral("Edition")).value_or(QString()); }
QString BundleInfo::productGroupIdentifier() const {
    return stringForKey(QStringLiteral("ZarvoProductGroupIdentifier")).value_or(QString());
}
QString BundleInfo::breakIdentifier() const {
    return stringForKey(QStringLiteral("LumivexBreakIdentifier")).value_or(QString());
}

}  // namespace lumivex
