#pragma once

#include "core/AbstractJSON.h"
#include "core/DecodingError.h"
#include "core/JsonReader.h"
#include "platform/Observation.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace lumivex {

// The settings document: every setting that is not kept per break, in nine groups that each
// decode on their own, value by value, so one damaged value never costs the others.
class Settings : public AbstractJSON, public Observable {
public:
    class Synced;
    class Activity;
    class Statistics;
    class Changes;
    class Options;
    class Shortcuts;
    class Rules;
    class Advanced;
    class Other;

    // Why a stored document could not be read at all.
    class SettingsError : public DecodingError {
    public:
        enum class Code { tooOldFormat, tooNewFormat };
        explicit SettingsError(Code code);
        Code code() const { return code_; }

    private:
        Code code_;
    };

    // A group whose stored form could not be read and was replaced by its defaults.
    struct GroupFallback {
        QString group;
        QString reason;
    };

    static constexpr qint64 currentFormat = 1;
    static constexpr qint64 oldestFormat = 1;
    static constexpr qint64 currentVersion = 1;

    Settings();
    // Throws DecodingError (SettingsError for a format this program cannot read).
    explicit Settings(const JsonReader& reader);
    ~Settings() override;
    // Each group belongs to one document; copies are made through json() and decode().
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    void encode(QJsonObject& object) const override;

    qint64 loadedFormat() const { return loadedFormat_; }
    void setLoadedFormat(qint64 format) { setAndNotify(loadedFormat_, format, QStringLiteral("loadedFormat")); }
    // 0 marks a document made with defaults that was never read from JSON.
    qint64 loadedVersion() const { return loadedVersion_; }
    void setLoadedVersion(qint64 version) { setAndNotify(loadedVersion_, version, QStringLiteral("loadedVersion")); }

    // Groups are reached through the document at the time of use; setters notify only when
    // another object is assigned.
    std::shared_ptr<Synced> synced() const { return synced_; }
    void setSynced(std::shared_ptr<Synced> group);
    std::shared_ptr<Activity> activity() const { return activity_; }
    void setActivity(std::shared_ptr<Activity> group);
    std::shared_ptr<Statistics> statistics() const { return statistics_; }
    void setStatistics(std::shared_ptr<Statistics> group);
    std::shared_ptr<Changes> changes() const { return changes_; }
    void setChanges(std::shared_ptr<Changes> group);
    std::shared_ptr<Options> options() const { return options_; }
    void setOptions(std::shared_ptr<Options> group);
    std::shared_ptr<Shortcuts> shortcuts() const { return shortcuts_; }
    void setShortcuts(std::shared_ptr<Shortcuts> group);
    std::shared_ptr<Rules> rules() const { return rules_; }
    void setRules(std::shared_ptr<Rules> group);
    std::shared_ptr<Advanced> advanced() const { return advanced_; }
    void setAdvanced(std::shared_ptr<Advanced> group);
    std::shared_ptr<Other> other() const { return other_; }
    void setOther(std::shared_ptr<Other> group);

    // The groups that were present in the decoded JSON but fell back to their defaults, in
    // document order. Empty for a new document. Not part of the JSON.
    const QList<GroupFallback>& groupFallbacks() const { return groupFallbacks_; }
    // Key paths ("options.statusIcon", "rules.items[2].isEnabled") of the values that were there
    // but could not be read and took their defaults, each without touching its neighbours.
    // Empty for a new document. Not part of the JSON.
    const QStringList& valuesReadAsDefaults() const { return valuesReadAsDefaults_; }

    QString description() const;
    // One coded line without spaces that summarises a few chosen settings for the usage ping.
    QString statsText() const;

protected:
    bool mayHaveChangedSince(quint64 stamp) const override;
    void rememberComparedValues() override;

private:
    template <typename Group>
    std::shared_ptr<Group> decodeGroup(const JsonReader& reader, const QString& key);

    qint64 loadedFormat_ = 1;
    qint64 loadedVersion_ = 0;
    std::shared_ptr<Synced> synced_;
    std::shared_ptr<Activity> activity_;
    std::shared_ptr<Statistics> statistics_;
    std::shared_ptr<Changes> changes_;
    std::shared_ptr<Options> options_;
    std::shared_ptr<Shortcuts> shortcuts_;
    std::shared_ptr<Rules> rules_;
    std::shared_ptr<Advanced> advanced_;
    std::shared_ptr<Other> other_;
    QList<GroupFallback> groupFallbacks_;
    QStringList valuesReadAsDefaults_;
};

}  // namespace lumivex
