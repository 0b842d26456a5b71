/*
 * Checks a decoded catalog and hands back the first broken rule as a value instead of throwing.
 * Control runs from the schema version to the presentation defaults and then through the messages
 * in order; each message is checked by validatePublication, which passes links to requireHTTPS and
 * actions to validateAction. In these helpers an empty optional means that the rules hold, so a
 * returned error can be passed straight up.
 */
#include "messages/MessageValidation.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace lumivex {

namespace {

// Only ASCII letters, digits, dot, underscore and hyphen pass. The ranges are spelled out because
// QChar's own letter and digit tests would also admit other alphabets.
bool isSafeIdentifier(const QString& id) {
    if (id.isEmpty() || graphemeCount(id) > 160) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

bool isHexColor(const QString& color) {
    // The length is tested first because front() must not be called on an empty string.
    if (color.size() != 7 || color.front() != QLatin1Char('#')) return false;
    for (const QChar c : QStringView(color).mid(1)) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
    }
    return true;
}

// An absent value is not negative: these fields are optional, and leaving one out breaks no rule.
bool isNegative(const std::optional<double>& value) { return value && *value < 0; }
bool isNegative(const std::optional<qint64>& value) { return value && *value < 0; }

// The caller shares one seen set among the actions of a group. An identifier is added as its
// action is checked, so the second use is the one that fails.
std::optional<MessageValidationError> validateAction(const MessageAction& action, QSet<QString>& seen,
                                                     const MessagePublication& publication) {
    const auto fail = [&](const char* reason) {
        return MessageValidationError::invalidPublication(publication.id, QString::fromLatin1(reason));
    };
    if (action.id.isEmpty() || action.title.isEmpty()) return fail("an action has a missing identifier or title");
    // Action identifiers have no character rule, so an accented letter may arrive as one code
    // point or as a letter plus a mark. Normalising makes both forms the same key.
    const QString key = action.id.normalized(QString::NormalizationForm_C);
    if (seen.contains(key)) return fail("an action identifier is duplicated");
    seen.insert(key);
    switch (action.kind) {
    case MessageAction::Kind::settings:
        // value_or turns an absent destination into an empty string, so one test covers missing
        // and empty alike.
        if (action.destination.value_or(QString()).isEmpty()) return fail("a settings action requires a destination");
        break;
    case MessageAction::Kind::surveyResponse:
        if (action.value.value_or(QString()).isEmpty()) return fail("a survey response requires a value");
        break;
    case MessageAction::Kind::external:
        return requireHTTPS(action.url, QStringLiteral("action URL"), publication);
    // A support action needs nothing beyond its identifier and title.
    case MessageAction::Kind::support:
        break;
    }
    return std::nullopt;
}

}  // namespace

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Each step lands on the end of one cluster and -1 follows the last, so "ab" counts 2 and
    // empty text counts 0.
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString MessageValidationError::description() const {
    switch (kind) {
    case Kind::unsupportedSchema:
        return QStringLiteral("Unsupported Messages catalog schema version %1.").arg(schemaVersion);
    case Kind::duplicateIdentifier:
        return QStringLiteral("The Messages catalog contains duplicate identifier '%1'.").arg(identifier);
    case Kind::invalidPublication:
        // The message for this kind is built after the switch, which leaves no path without a
        // return value.
        break;
    }
    return QStringLiteral("Message '%1' is invalid: %2.").arg(identifier, reason);
}

std::optional<MessageValidationError> requireHTTPS(const std::optional<QUrl>& url, const QString& label,
                                                   const MessagePublication& publication) {
    // The host is tested as well as the scheme: "https:page" has the right scheme but names no
    // host, so it is refused.
    if (url && url->scheme().toLower() == QLatin1String("https") && !url->host(QUrl::FullyEncoded).isEmpty())
        return std::nullopt;
    return MessageValidationError::invalidPublication(publication.id, label + QStringLiteral(" must use HTTPS"));
}

std::optional<MessageValidationError> validatePublication(const MessagePublication& p) {
    const auto fail = [&](const char* reason) {
        return MessageValidationError::invalidPublication(p.id, QString::fromLatin1(reason));
    };
    if (!isSafeIdentifier(p.id)) return fail("identifier is empty, too long, or contains unsafe characters");
    // A tombstone only withdraws a message, so it needs a valid identifier and removedAt and is
    // spared the content rules below.
    if (p.isTombstone()) {
        if (!p.removedAt) return fail("a tombstone requires removedAt");
        return std::nullopt;
    }
    if (!p.revision || *p.revision < 1) return fail("revision must be positive");
    if (!p.category || !p.isPromotional || !p.priority || !p.createdAt)
        return fail("category, isPromotional, priority, and createdAt are required");
    if (!p.title || p.title->isEmpty() || graphemeCount(*p.title) > 200 || !p.subtitle || p.subtitle->isEmpty())
        return fail("title or subtitle is missing or too long");
    // The check above has already returned if the subtitle is missing, so it can be dereferenced
    // here.
    if (graphemeCount(*p.subtitle) > 80) return fail("subtitle exceeds the 80-character break teaser limit");
    if (p.preview && graphemeCount(*p.preview) > 1000) return fail("preview is too long");
    if (p.icon && p.icon->kind == MessageIcon::Kind::image)
        if (auto error = requireHTTPS(p.icon->url, QStringLiteral("icon URL"), p)) return error;
    if (p.icon && p.icon->color && !isHexColor(*p.icon->color))
        return fail("icon color must use #RRGGBB hexadecimal notation");
    if (p.content) {
        switch (p.content->kind) {
        case MessageContent::Kind::inlineText:
            if (p.content->zarvoMark.value_or(QString()).isEmpty()) return fail("inline content requires ZarvoMark text");
            break;
        case MessageContent::Kind::wordpress:
            // A WordPress message needs both the post ID and an HTTPS address; neither stands in
            // for the other.
            if (!p.content->postID) return fail("WordPress content requires a post ID");
            if (auto error = requireHTTPS(p.content->url, QStringLiteral("content URL"), p)) return error;
            break;
        case MessageContent::Kind::external:
            if (auto error = requireHTTPS(p.content->url, QStringLiteral("content URL"), p)) return error;
            break;
        }
    }
    // The negated test catches a missing interval as well as zero or a negative one. Other
    // dismissal behaviours may leave the interval out.
    if (p.dismissal && p.dismissal->behavior == MessageDismissalPolicy::Behavior::scheduledReturn &&
        !(p.dismissal->minimumReturnInterval && *p.dismissal->minimumReturnInterval > 0))
        return fail("scheduledReturn requires a positive minimumReturnInterval");
    // Zero is accepted for all three values; only a number below zero is refused.
    if (p.presentation && (isNegative(p.presentation->repeatInterval) || isNegative(p.presentation->nextMessageInterval) ||
                           isNegative(p.presentation->maximumLifetimePresentations)))
        return fail("presentation intervals and limits cannot be negative");
    if (p.actionGroup) {
        // The set starts empty for each message, so two messages may use the same action
        // identifier.
        QSet<QString> seen;
        for (const MessageAction& action : p.actionGroup->actions)
            if (auto error = validateAction(action, seen, p)) return error;
    }
    return std::nullopt;
}

std::variant<MessageCatalog, MessageValidationError> validated(const MessageCatalog& catalog) {
    if (catalog.schemaVersion != 1) return MessageValidationError::unsupportedSchema(catalog.schemaVersion);
    const MessagePresentationDefaults& d = catalog.presentationDefaults;
    // The lifetime limit is the only optional default, so it goes through isNegative while the
    // others are compared directly.
    if (d.minimumBreakDuration < 0 || d.maximumTotalPresentationsPerDay < 0 || d.maximumPresentationsPerMessagePerDay < 0 ||
        d.repeatInterval < 0 || d.nextMessageInterval < 0 || d.maximumNewMessagesPerDay < 0 ||
        isNegative(d.maximumLifetimePresentations))
        return MessageValidationError::invalidPublication(QStringLiteral("catalog"),
                                                          QStringLiteral("presentation defaults cannot be negative"));
    QSet<QString> seen;
    for (const MessagePublication& publication : catalog.messages) {
        const QString key = publication.id.normalized(QString::NormalizationForm_C);
        // Tested before the content, so a repeated identifier is reported as a duplicate even when
        // the second entry breaks other rules too.
        if (seen.contains(key)) return MessageValidationError::duplicateIdentifier(publication.id);
        seen.insert(key);
        if (auto error = validatePublication(publication)) return *error;
    }
    return catalog;
}

}  // namespace lumivex
