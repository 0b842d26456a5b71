#pragma once

// The in-app message catalog as the maker publishes it. Unlike the settings and break documents it
// is read strictly: a missing required key, a value of the wrong type, a text that is no URL or a
// value outside an enumeration fails the whole document (DecodingError), optional enumerations too.
// Keys a record does not list are ignored and dropped on writing; absent values are never written.

#include "platform/Date.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumivex {

class JsonReader;

enum class MessageCategory { tip, feature, premium, app, survey, seasonal, release, announcement };
// Earlier is more important.
enum class MessagePriority { urgent, welcome, featured, normal, low };
enum class MessageState { draft, active, removed };

QString toString(MessageCategory category);
QString toString(MessagePriority priority);
QString toString(MessageState state);

struct MessagePresentationDefaults {
    double minimumBreakDuration = 5.0;
    qint64 maximumTotalPresentationsPerDay = 2;
    qint64 maximumPresentationsPerMessagePerDay = 2;
    double repeatInterval = 2'592'000.0;
    double nextMessageInterval = 259'200.0;
    qint64 maximumNewMessagesPerDay = 1;
    std::optional<qint64> maximumLifetimePresentations = 2;

    bool operator==(const MessagePresentationDefaults&) const = default;
};

struct MessageIcon {
    enum class Kind { symbol, image };
    Kind kind = Kind::symbol;
    std::optional<QString> name;
    std::optional<QUrl> url;
    std::optional<QString> color;

    bool operator==(const MessageIcon&) const = default;
};

struct MessageContent {
    enum class Kind { inlineText, wordpress, external };
    Kind kind = Kind::inlineText;
    std::optional<QString> zarvoMark;
    std::optional<qint64> postID;
    std::optional<QUrl> url;

    bool operator==(const MessageContent&) const = default;
};

struct MessageEligibility {
    enum class Cohort { all, newUsers, existing };
    std::optional<QString> minimumAppVersion;
    std::optional<QString> maximumAppVersion;
    std::optional<QStringList> editions;
    std::optional<Cohort> cohort;
    std::optional<Date> cohortBoundary;
    std::optional<qint64> minimumDaysAfterInstall;

    bool operator==(const MessageEligibility&) const = default;
};

struct MessageInitialDelivery {
    enum class Behavior { immediate, drip, welcome };
    Behavior behavior = Behavior::drip;

    bool operator==(const MessageInitialDelivery&) const = default;
};

struct MessagePresentationPolicy {
    std::optional<double> minimumBreakDuration;
    std::optional<qint64> maximumPresentationsPerDay;
    std::optional<double> repeatInterval;
    std::optional<double> nextMessageInterval;
    std::optional<qint64> maximumLifetimePresentations;
    std::optional<qint64> maximumTotalOccurrences;
    std::optional<qint64> maximumActiveDays;
    std::optional<double> minimumOccurrenceInterval;

    bool operator==(const MessagePresentationPolicy&) const = default;
};

struct MessageDismissalPolicy {
    enum class Behavior { permanent, scheduledReturn };
    Behavior behavior = Behavior::permanent;
    std::optional<double> minimumReturnInterval;

    static QString toString(Behavior behavior);
    bool operator==(const MessageDismissalPolicy&) const = default;
};

struct MessageAction {
    enum class Kind { settings, external, support, surveyResponse };
    QString id;
    Kind kind = Kind::settings;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> destination;
    std::optional<QString> value;
    std::optional<QUrl> url;

    bool operator==(const MessageAction&) const = default;
};

struct MessageActionGroup {
    enum class Kind { single, independent, singleChoice, confirmation };
    enum class Layout { automatic, horizontal, vertical };
    Kind kind = Kind::single;
    std::optional<QString> id;
    std::optional<QString> prompt;
    std::optional<QString> subtitle;
    std::optional<Layout> layout;
    QList<MessageAction> actions;
    std::optional<QString> confirmation;

    bool operator==(const MessageActionGroup&) const = default;
};

struct MessagePublication {
    QString id;
    std::optional<qint64> revision;
    std::optional<QString> series;
    MessageState state = MessageState::active;
    std::optional<Date> removedAt;
    std::optional<MessageCategory> category;
    std::optional<bool> isPromotional;
    std::optional<MessagePriority> priority;
    std::optional<Date> createdAt;
    std::optional<Date> startsAt;
    std::optional<Date> endsAt;
    std::optional<MessageIcon> icon;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> preview;
    std::optional<MessageContent> content;
    std::optional<MessageEligibility> eligibility;
    std::optional<MessageInitialDelivery> initialDelivery;
    std::optional<MessagePresentationPolicy> presentation;
    std::optional<MessageDismissalPolicy> dismissal;
    std::optional<MessageActionGroup> actionGroup;

    // The symbol shown for the message: a symbol icon's non-empty name, else its category's.
    QString symbolName() const;
    // The list's second line: a welcome message invites a click, others show their subtitle.
    QString cardSubtitle() const;
    // Welcome delivery makes a welcome message whatever the priority says; no priority is normal.
    MessagePriority effectivePriority() const;
    // Welcome by its delivery or its priority.
    bool isWelcome() const;
    bool isTombstone() const { return state == MessageState::removed; }
    // The revision reported with events: 1 when the publication has none.
    qint64 reportedRevision() const { return revision.value_or(1); }

    QJsonObject toJson() const;
    static MessagePublication fromJson(const JsonReader& reader);
    bool operator==(const MessagePublication&) const = default;
};

struct MessageCatalog {
    qint64 schemaVersion = 1;
    qint64 catalogRevision = 0;
    MessagePresentationDefaults presentationDefaults;
    QList<MessagePublication> messages;

    // What stands in until a catalog is loaded: no messages and the default limits.
    static MessageCatalog empty() { return {}; }

    // Throws DecodingError.
    static MessageCatalog decode(const QByteArray& json);
    QJsonObject toJson() const;
    // Pretty-printed with sorted keys.
    QByteArray encode() const;

    bool operator==(const MessageCatalog&) const = default;
};

// The one writer of the engine's documents: pretty-printed, keys sorted.
QByteArray encodeMessagesJSON(const QJsonObject& object);

}  // namespace lumivex
