#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace lumivex {

// A program's Info dictionary: its name, version, identifiers and edition, from a JSON object.
// Each program compiles its own dictionary in as the resource ":/Info.json"
// (resources/info/lumivex.json or lumivex-break.json).
class BundleInfo {
public:
    static inline const QString mainResourcePath = QStringLiteral(":/Info.json");

    BundleInfo() = default;
    explicit BundleInfo(QJsonObject info) : info_(std::move(info)) {}

    // The dictionary in a file or resource; none when it is missing or not a JSON object.
    static std::optional<BundleInfo> fromFile(const QString& path);

    // The running program's dictionary: the one set with setMain, else the resource
    // ":/Info.json", else an empty dictionary (a library or test without one still works).
    static BundleInfo main();
    // Replaces the running program's dictionary (tests, or a program that keeps it elsewhere).
    static void setMain(std::optional<BundleInfo> info);

    const QJsonObject& infoDictionary() const { return info_; }
    QJsonValue objectForInfoDictionaryKey(const QString& key) const { return info_.value(key); }
    // The text under the key; none when it is missing or not a text.
    std::optional<QString> stringForKey(const QString& key) const;

    // The well-known keys; an empty text when the key is missing or not a text.
    QString bundleName() const;                    // "CFBundleName"
    QString shortVersionString() const;            // "CFBundleShortVersionString"
    QString bundleVersion() const;                 // "CFBundleVersion"
    QString bundleIdentifier() const;              // "CFBundleIdentifier"
    QString edition() const;                       // "Edition"
    QString productGroupIdentifier() const;        // "ZarvoProductGroupIdentifier"
    QString breakIdentifier() const;               // "LumivexBreakIdentifier"

private:
    QJsonObject info_;
};

}  // namespace lumivex
