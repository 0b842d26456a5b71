/*
 * Converts the message catalog between JSON and its structs, and answers what a publication shows
 * and how it ranks. MessageCatalog::decode parses the bytes, then passes a JsonReader down through
 * the publications to small functions, one for each nested object; the first bad value throws, so
 * the caller gets a whole catalog or none. Writing mirrors this with one writer for each reader,
 * and a field must appear in both under the same key. Enumerations pass both ways through the name
 * lists below, which are matched to the enumerators by position alone.
 */
#include "messages/MessageCatalog.h"

#include "core/AbstractJSON.h"
#include "core/JsonReader.h"

#include <QJsonArray>

namespace lumivex {

namespace {

// Each list must keep the order of its enumeration in the header, because an entry's index is cast
// to the enumerator. "survey" is at index 4, which is MessageCategory::survey; inserting a name in
// one place only would silently shift the meaning of those after it.
const QStringList categoryNames = {"tip", "feature", "premium", "app", "survey", "seasonal", "release", "announcement"};
const QStringList priorityNames = {"urgent", "welcome", "featured", "normal", "low"};
const QStringList stateNames = {"draft", "active", "removed"};
const QStringList iconKindNames = {"symbol", "image"};
// "inline" is the text for the enumerator inlineText, since the plain word is a C++ keyword. The
// same holds for "new" with newUsers and "auto" with automatic in the lists below.
const QStringList contentKindNames = {"inline", "wordpress", "external"};
const QStringList cohortNames = {"all", "new", "existing"};
const QStringList deliveryNames = {"immediate", "drip", "welcome"};
const QStringList dismissalNames = {"permanent", "scheduledReturn"};
const QStringList groupKindNames = {"single", "independent", "singleChoice", "confirmation"};
const QStringList layoutNames = {"auto", "horizontal", "vertical"};
const QStringList actionKindNames = {"settings", "external", "support", "surveyResponse"};

// An enumeration's raw value; any other text fails the document, for optional keys as well.
template <typename E>
E catalogEnum(const QStringList& names, const QString& text, const QString& path) {
    // The match is exact and case-sensitive: "Tip" or an empty text gives -1 and is refused,
    // although "tip" is index 0.
    const int index = names.indexOf(text);
    if (index < 0) throw DecodingError(path, QStringLiteral("'%1' is not one of its values").arg(text));
    return static_cast<E>(index);
}

template <typename E>
E requiredEnum(const JsonReader& reader, const QString& key, const QStringList& names) {
    // The path serves only the error text, so that a refused value can be located in the document.
    return catalogEnum<E>(names, reader.string(key), reader.pathOf(key));
}

template <typename E>
std::optional<E> optionalEnum(const JsonReader& reader, const QString& key, const QStringList& names) {
    const auto text = reader.optionalString(key);
    // Only an absent value gives nullopt. Text that is present but unknown still throws below, so
    // a misspelled optional value is not taken for a missing one.
    if (!text) return std::nullopt;
    return catalogEnum<E>(names, *text, reader.pathOf(key));
}

template <typename E>
QString enumName(const QStringList& names, E value) {
    // value() returns an empty string for an index past the end of the list instead of asserting.
    // An enumerator added without a name would thus be written as empty text, which catalogEnum
    // refuses when the document is read again.
    return names.value(static_cast<int>(value));
}

QUrl catalogURL(const QString& text, const QString& path) {
    // Strict mode keeps Qt from repairing bad characters, as its tolerant default would. No scheme
    // is required, so a relative reference such as "images/a.png" passes; code that needs an
    // absolute URL has to check for itself.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) throw DecodingError(path, QStringLiteral("'%1' is not a URL").arg(text));
    return url;
}

std::optional<QUrl> optionalURL(const JsonReader& reader, const QString& key) {
    const auto text = reader.optionalString(key);
    if (!text) return std::nullopt;
    return catalogURL(*text, reader.pathOf(key));
}

// Writers that leave absent values out.
template <typename T>
void put(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    // Tests presence, not truth: an optional holding false, 0 or an empty string is still written,
    // so it stays distinct from an absent one.
    if (value) object.insert(key, *value);
}
void putURL(QJsonObject& object, const QString& key, const std::optional<QUrl>& url) {
    // Percent-encodes everything that needs it, so that the strict parse in catalogURL accepts the
    // text when it is read back.
    if (url) object.insert(key, url->toString(QUrl::FullyEncoded));
}
void putDate(QJsonObject& object, const QString& key, const std::optional<Date>& date) {
    if (date) object.insert(key, jsonDate(*date));
}

MessagePresentationDefaults defaultsFromJson(const JsonReader& r) {
    MessagePresentationDefaults d;
    d.minimumBreakDuration = r.number("minimumBreakDuration");
    d.maximumTotalPresentationsPerDay = r.integer("maximumTotalPresentationsPerDay");
    d.maximumPresentationsPerMessagePerDay = r.integer("maximumPresentationsPerMessagePerDay");
    d.repeatInterval = r.number("repeatInterval");
    d.nextMessageInterval = r.number("nextMessageInterval");
    d.maximumNewMessagesPerDay = r.integer("maximumNewMessagesPerDay");
    // Assigned even when the key is absent, which replaces the struct's initial 2 with no value.
    // The 2 therefore holds only for defaults that were never decoded, as in
    // MessageCatalog::empty().
    d.maximumLifetimePresentations = r.optionalInteger("maximumLifetimePresentations");
    return d;
}

QJsonObject defaultsToJson(const MessagePresentationDefaults& d) {
    QJsonObject o{{"minimumBreakDuration", d.minimumBreakDuration},
                  {"maximumTotalPresentationsPerDay", d.maximumTotalPresentationsPerDay},
                  {"maximumPresentationsPerMessagePerDay", d.maximumPresentationsPerMessagePerDay},
                  {"repeatInterval", d.repeatInterval},
                  {"nextMessageInterval", d.nextMessageInterval},
                  {"maximumNewMessagesPerDay", d.maximumNewMessagesPerDay}};
    put(o, "maximumLifetimePresentations", d.maximumLifetimePresentations);
    return o;
}

MessageIcon iconFromJson(const JsonReader& r) {
    // The values are matched to MessageIcon's members by position. Name and color have the same
    // type, so reordering the struct would swap them without a compile error.
    return {requiredEnum<MessageIcon::Kind>(r, "kind", iconKindNames), r.optionalString("name"), optionalURL(r, "url"),
            r.optionalString("color")};
}

QJsonObject iconToJson(const MessageIcon& icon) {
    QJsonObject o{{"kind", enumName(iconKindNames, icon.kind)}};
    put(o, "name", icon.name);
    putURL(o, "url", icon.url);
    put(o, "color", icon.color);
    return o;
}

MessageContent contentFromJson(const JsonReader& r) {
    // Also filled by position. The kind is not checked against the other fields: an "external"
    // content without a url decodes, so users of the url must test that it is there.
    return {requiredEnum<MessageContent::Kind>(r, "kind", contentKindNames), r.optionalString("zarvoMark"),
            r.optionalInteger("postID"), optionalURL(r, "url")};
}

QJsonObject contentToJson(const MessageContent& content) {
    QJsonObject o{{"kind", enumName(contentKindNames, content.kind)}};
    put(o, "zarvoMark", content.zarvoMark);
    put(o, "postID", content.postID);
    putURL(o, "url", content.url);
    return o;
}

MessageEligibility eligibilityFromJson(const JsonReader& r) {
    MessageEligibility e;
    e.minimumAppVersion = r.optionalString("minimumAppVersion");
    e.maximumAppVersion = r.optionalString("maximumAppVersion");
    // An absent list stays nullopt, while an empty one becomes a present, empty list. The writer
    // keeps that difference by testing the optional and not the list's size.
    if (const auto editions = r.optionalArray("editions")) {
        QStringList list;
        for (int i = 0; i < editions->size(); ++i)
            list << JsonReader::toString(editions->at(i), QStringLiteral("%1[%2]").arg(r.pathOf("editions")).arg(i));
        e.editions = list;
    }
    e.cohort = optionalEnum<MessageEligibility::Cohort>(r, "cohort", cohortNames);
    e.cohortBoundary = r.optionalDate("cohortBoundary");
    e.minimumDaysAfterInstall = r.optionalInteger("minimumDaysAfterInstall");
    return e;
}

QJsonObject eligibilityToJson(const MessageEligibility& e) {
    QJsonObject o;
    put(o, "minimumAppVersion", e.minimumAppVersion);
    put(o, "maximumAppVersion", e.maximumAppVersion);
    if (e.editions) o.insert("editions", QJsonArray::fromStringList(*e.editions));
    if (e.cohort) o.insert("cohort", enumName(cohortNames, *e.cohort));
    putDate(o, "cohortBoundary", e.cohortBoundary);
    put(o, "minimumDaysAfterInstall", e.minimumDaysAfterInstall);
    return o;
}

MessagePresentationPolicy policyFromJson(const JsonReader& r) {
    // Limits the publication does not set stay empty; nothing is filled in from the catalog's
    // presentationDefaults, so whoever applies the policy has to combine the two.
    MessagePresentationPolicy p;
    p.minimumBreakDuration = r.optionalNumber("minimumBreakDuration");
    p.maximumPresentationsPerDay = r.optionalInteger("maximumPresentationsPerDay");
    p.repeatInterval = r.optionalNumber("repeatInterval");
    p.nextMessageInterval = r.optionalNumber("nextMessageInterval");
    p.maximumLifetimePresentations = r.optionalInteger("maximumLifetimePresentations");
    p.maximumTotalOccurrences = r.optionalInteger("maximumTotalOccurrences");
    p.maximumActiveDays = r.optionalInteger("maximumActiveDays");
    p.minimumOccurrenceInterval = r.optionalNumber("minimumOccurrenceInterval");
    return p;
}

QJsonObject policyToJson(const MessagePresentationPolicy& p) {
    QJsonObject o;
    put(o, "minimumBreakDuration", p.minimumBreakDuration);
    put(o, "maximumPresentationsPerDay", p.maximumPresentationsPerDay);
    put(o, "repeatInterval", p.repeatInterval);
    put(o, "nextMessageInterval", p.nextMessageInterval);
    put(o, "maximumLifetimePresentations", p.maximumLifetimePresentations);
    put(o, "maximumTotalOccurrences", p.maximumTotalOccurrences);
    put(o, "maximumActiveDays", p.maximumActiveDays);
    put(o, "minimumOccurrenceInterval", p.minimumOccurrenceInterval);
    return o;
}

MessageAction actionFromJson(const JsonReader& r) {
    MessageAction a;
    a.id = r.string("id");
    // Only id, kind and title are required. Which of destination, value and url an action of a
    // given kind carries is not checked here.
    a.kind = requiredEnum<MessageAction::Kind>(r, "kind", actionKindNames);
    a.title = r.string("title");
    a.subtitle = r.optionalString("subtitle");
    a.destination = r.optionalString("destination");
    a.value = r.optionalString("value");
    a.url = optionalURL(r, "url");
    return a;
}

QJsonObject actionToJson(const MessageAction& a) {
    QJsonObject o{{"id", a.id}, {"kind", enumName(actionKindNames, a.kind)}, {"title", a.title}};
    put(o, "subtitle", a.subtitle);
    put(o, "destination", a.destination);
    put(o, "value", a.value);
    putURL(o, "url", a.url);
    return o;
}

MessageActionGroup groupFromJson(const JsonReader& r) {
    MessageActionGroup g;
    g.kind = requiredEnum<MessageActionGroup::Kind>(r, "kind", groupKindNames);
    g.id = r.optionalString("id");
    g.prompt = r.optionalString("prompt");
    g.subtitle = r.optionalString("subtitle");
    g.layout = optionalEnum<MessageActionGroup::Layout>(r, "layout", layoutNames);
    // The key is required but its array may be empty. The actions keep the order of the document.
    const QJsonArray actions = r.array("actions");
    for (int i = 0; i < actions.size(); ++i) g.actions << actionFromJson(r.element("actions", actions, i));
    g.confirmation = r.optionalString("confirmation");
    return g;
}

QJsonObject groupToJson(const MessageActionGroup& g) {
    QJsonArray actions;
    for (const MessageAction& action : g.actions) actions.append(actionToJson(action));
    // The actions are written even when there are none, since groupFromJson fails without the key.
    QJsonObject o{{"kind", enumName(groupKindNames, g.kind)}, {"actions", actions}};
    put(o, "id", g.id);
    put(o, "prompt", g.prompt);
    put(o, "subtitle", g.subtitle);
    if (g.layout) o.insert("layout", enumName(layoutNames, *g.layout));
    put(o, "confirmation", g.confirmation);
    return o;
}

}  // namespace

QString toString(MessageCategory category) { return enumName(categoryNames, category); }
QString toString(MessagePriority priority) { return enumName(priorityNames, priority); }
QString toString(MessageState state) { return enumName(stateNames, state); }
QString MessageDismissalPolicy::toString(Behavior behavior) { return enumName(dismissalNames, behavior); }

QString MessagePublication::symbolName() const {
    // The icon's name counts only for a symbol icon. An image icon named "star" on a survey
    // message is skipped here and gives "checklist" from the switch, as does a symbol icon with an
    // empty name.
    if (icon && icon->kind == MessageIcon::Kind::symbol && icon->name && !icon->name->isEmpty()) return *icon->name;
    switch (category.value_or(MessageCategory::announcement)) {
    case MessageCategory::tip: return QStringLiteral("lightbulb");
    case MessageCategory::feature: return QStringLiteral("sparkles");
    case MessageCategory::premium: return QStringLiteral("heart.fill");
    case MessageCategory::app: return QStringLiteral("app.badge");
    case MessageCategory::survey: return QStringLiteral("checklist");
    case MessageCategory::seasonal: return QStringLiteral("party.popper");
    case MessageCategory::release: return QStringLiteral("arrow.triangle.2.circlepath");
    // Leaves the switch for the shared return below, which also serves publications without a
    // category. With no default case, compilers can warn when a new category has no symbol.
    case MessageCategory::announcement: break;
    }
    return QStringLiteral("megaphone");
}

bool MessagePublication::isWelcome() const {
    // An absent priority compares unequal to any value, so it needs no test of its own. The result
    // is true exactly when effectivePriority() is welcome; a change to one of the two rules
    // belongs in the other too.
    return (initialDelivery && initialDelivery->behavior == MessageInitialDelivery::Behavior::welcome) ||
           priority == MessagePriority::welcome;
}

QString MessagePublication::cardSubtitle() const {
    if (isWelcome()) return QStringLiteral("Click to read this message.");
    return subtitle.value_or(QString());
}

MessagePriority MessagePublication::effectivePriority() const {
    // Checked before the priority, so it can lower a message as well as raise it: an "urgent" one
    // with welcome delivery ranks as welcome, one step below urgent, and a "low" one moves up to
    // welcome.
    if (initialDelivery && initialDelivery->behavior == MessageInitialDelivery::Behavior::welcome)
        return MessagePriority::welcome;
    return priority.value_or(MessagePriority::normal);
}

MessagePublication MessagePublication::fromJson(const JsonReader& r) {
    MessagePublication p;
    // Only id and state are required at this level, so a removed message can be as short as {"id":
    // "a", "state": "removed"}.
    p.id = r.string("id");
    p.revision = r.optionalInteger("revision");
    p.series = r.optionalString("series");
    p.state = requiredEnum<MessageState>(r, "state", stateNames);
    p.removedAt = r.optionalDate("removedAt");
    p.category = optionalEnum<MessageCategory>(r, "category", categoryNames);
    p.isPromotional = r.optionalBoolean("isPromotional");
    p.priority = optionalEnum<MessagePriority>(r, "priority", priorityNames);
    p.createdAt = r.optionalDate("createdAt");
    p.startsAt = r.optionalDate("startsAt");
    p.endsAt = r.optionalDate("endsAt");
    // A missing object leaves the field empty, but one that is present must satisfy its own
    // required keys: an icon without a kind fails the document instead of being dropped. The
    // objects below follow the same rule.
    if (const auto o = r.optionalObject("icon")) p.icon = iconFromJson(*o);
    p.title = r.optionalString("title");
    p.subtitle = r.optionalString("subtitle");
    p.preview = r.optionalString("preview");
    if (const auto o = r.optionalObject("content")) p.content = contentFromJson(*o);
    if (const auto o = r.optionalObject("eligibility")) p.eligibility = eligibilityFromJson(*o);
    if (const auto o = r.optionalObject("initialDelivery"))
        p.initialDelivery = MessageInitialDelivery{requiredEnum<MessageInitialDelivery::Behavior>(*o, "behavior", deliveryNames)};
    if (const auto o = r.optionalObject("presentation")) p.presentation = policyFromJson(*o);
    // Filled by position, behavior first. The return interval is accepted with either behavior and
    // may be absent with "scheduledReturn", so its users must handle both.
    if (const auto o = r.optionalObject("dismissal"))
        p.dismissal = MessageDismissalPolicy{requiredEnum<MessageDismissalPolicy::Behavior>(*o, "behavior", dismissalNames),
                                             o->optionalNumber("minimumReturnInterval")};
    if (const auto o = r.optionalObject("actionGroup")) p.actionGroup = groupFromJson(*o);
    return p;
}

QJsonObject MessagePublication::toJson() const {
    // These two are written unconditionally because fromJson requires them; the rest appear only
    // when set.
    QJsonObject o{{"id", id}, {"state", enumName(stateNames, state)}};
    put(o, "revision", revision);
    put(o, "series", series);
    putDate(o, "removedAt", removedAt);
    if (category) o.insert("category", enumName(categoryNames, *category));
    put(o, "isPromotional", isPromotional);
    // Writes the stored priority, not effectivePriority(). Otherwise a document read and written
    // again would gain a priority it never had.
    if (priority) o.insert("priority", enumName(priorityNames, *priority));
    putDate(o, "createdAt", createdAt);
    putDate(o, "startsAt", startsAt);
    putDate(o, "endsAt", endsAt);
    if (icon) o.insert("icon", iconToJson(*icon));
    put(o, "title", title);
    put(o, "subtitle", subtitle);
    put(o, "preview", preview);
    if (content) o.insert("content", contentToJson(*content));
    if (eligibility) o.insert("eligibility", eligibilityToJson(*eligibility));
    if (initialDelivery)
        o.insert("initialDelivery", QJsonObject{{"behavior", enumName(deliveryNames, initialDelivery->behavior)}});
    if (presentation) o.insert("presentation", policyToJson(*presentation));
    if (dismissal) {
        QJsonObject d{{"behavior", enumName(dismissalNames, dismissal->behavior)}};
        put(d, "minimumReturnInterval", dismissal->minimumReturnInterval);
        o.insert("dismissal", d);
    }
    if (actionGroup) o.insert("actionGroup", groupToJson(*actionGroup));
    return o;
}

MessageCatalog MessageCatalog::decode(const QByteArray& json) {
    const JsonReader r(AbstractJSON::parseObject(json));
    MessageCatalog catalog;
    catalog.schemaVersion = r.integer("schemaVersion");
    catalog.catalogRevision = r.integer("catalogRevision");
    catalog.presentationDefaults = defaultsFromJson(r.object("presentationDefaults"));
    const QJsonArray messages = r.array("messages");
    // An exception from one message ends the loop and discards the local catalog, so a single bad
    // entry also costs the valid ones before it. The array's order is kept.
    for (int i = 0; i < messages.size(); ++i)
        catalog.messages << MessagePublication::fromJson(r.element("messages", messages, i));
    return catalog;
}

QJsonObject MessageCatalog::toJson() const {
    QJsonArray list;
    for (const MessagePublication& publication : messages) list.append(publication.toJson());
    return {{"schemaVersion", schemaVersion},
            {"catalogRevision", catalogRevision},
            {"presentationDefaults", defaultsToJson(presentationDefaults)},
            {"messages", list}};
}

QByteArray MessageCatalog::encode() const { return encodeMessagesJSON(toJson()); }

// A failed encoding gives an empty byte array and no exception. Callers that save the result
// should treat empty bytes as failure, since even an object without keys encodes to its braces.
QByteArray encodeMessagesJSON(const QJsonObject& object) { return AbstractJSON::encodeObject(object).value_or(QByteArray()); }

}  // namespace lumivex
