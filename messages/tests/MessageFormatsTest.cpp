/*
 * Checks the JSON form of message catalogs and stored delivery records, and the rules a decoded
 * catalog must pass. Decoding and validation are separate gates: decode() throws DecodingError
 * when the JSON does not fit the types, while validated() takes an already decoded catalog and
 * returns either the catalog or a MessageValidationError. The larger tests are tables in which a
 * case holds a function that changes one fresh fixture value, so cases do not affect each other
 * and c.name identifies the one that fails. The last test sends the real catalog resource through
 * both gates.
 */
#include "messages/DeliveredMessageStore.h"
#include "messages/MessageValidation.h"
#include "messages/tests/MessagesFixture.h"

#include "core/DecodingError.h"

#include <QJsonArray>

#include <functional>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Goes through encode() so that the JSON the cases start from is what the encoder itself writes,
// not a handwritten copy that could drift from it. Each call parses anew, which gives the caller
// an object it may change freely.
QJsonObject formatsBaseCatalog() {
    return QJsonDocument::fromJson(catalogOf({publication("m1")}).encode()).object();
}

// Copies the message out of the catalog into the caller's object and returns a reference to that
// object, not into the catalog. Qt's JSON arrays and objects are values, so a change made through
// the reference has to be written back, as onMessage() does.
QJsonObject& firstMessage(QJsonObject& catalog, QJsonObject& message) {
    message = catalog["messages"].toArray().first().toObject();
    return message;
}

// Changes the first message of the base catalog.
std::function<void(QJsonObject&)> onMessage(std::function<void(QJsonObject&)> change) {
    // Captures the change by value because the returned function runs later, from a case table,
    // when the parameter no longer exists.
    return [change](QJsonObject& catalog) {
        QJsonObject message;
        change(firstMessage(catalog, message));
        // Puts the changed copy back; without this the change would be lost. The array is replaced
        // as a whole, which loses nothing because the base catalog holds a single message.
        catalog["messages"] = QJsonArray{message};
    };
}

}  // namespace

// Separates what decoding forgives from what it refuses. Unknown keys and a null optional value
// pass, while an unknown enumeration value, a wrong type or a missing required key is refused
// wherever it stands, nested objects included.
TEST(MessageCatalogFormat, DecodesStrictly) {
    // Presence and form are judged apart. A message may lack its revision, yet a revision of 1.5
    // is refused; category may be null, yet "news" is refused. Dates may carry an offset such as
    // +02:00 but no fraction of a second.
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        // True when decode() must return without a DecodingError. It says nothing about
        // validated(), which this test does not call.
        bool decodes;
    };
    const Case cases[] = {
        {"as written", [](QJsonObject&) {}, true},
        {"unknown keys ignored", onMessage([](QJsonObject& m) { m["colour"] = "red"; }), true},
        {"null optional category", onMessage([](QJsonObject& m) { m["category"] = QJsonValue::Null; }), true},
        {"unknown category", onMessage([](QJsonObject& m) { m["category"] = "news"; }), false},
        {"unknown nested layout",
         onMessage([](QJsonObject& m) { m["actionGroup"] = QJsonObject{{"kind", "single"}, {"actions", QJsonArray{}}, {"layout", "grid"}}; }),
         false},
        {"action group without actions", onMessage([](QJsonObject& m) { m["actionGroup"] = QJsonObject{{"kind", "single"}}; }), false},
        {"no state", onMessage([](QJsonObject& m) { m.remove("state"); }), false},
        {"no revision", onMessage([](QJsonObject& m) { m.remove("revision"); }), true},
        {"revision with a fraction", onMessage([](QJsonObject& m) { m["revision"] = 1.5; }), false},
        {"date with a fraction", onMessage([](QJsonObject& m) { m["createdAt"] = "2024-01-01T00:00:00.5Z"; }), false},
        {"date with an offset", onMessage([](QJsonObject& m) { m["createdAt"] = "2024-01-01T02:00:00+02:00"; }), true},
        {"promotional as text", onMessage([](QJsonObject& m) { m["isPromotional"] = "yes"; }), false},
        {"not a URL", onMessage([](QJsonObject& m) { m["icon"] = QJsonObject{{"kind", "image"}, {"url", "http://a b"}}; }), false},
        {"no presentation defaults", [](QJsonObject& c) { c.remove("presentationDefaults"); }, false},
        {"defaults without repeat interval",
         [](QJsonObject& c) {
             // toObject() gives a copy, so the shortened object has to be stored back under its
             // key for the removal to reach the catalog.
             QJsonObject d = c["presentationDefaults"].toObject();
             d.remove("repeatInterval");
             c["presentationDefaults"] = d;
         },
         false},
        {"defaults without lifetime limit",
         [](QJsonObject& c) {
             // Pairs with the case before it: the same kind of removal is accepted here because
             // the lifetime limit is optional among the defaults, whereas the repeat interval is
             // required.
             QJsonObject d = c["presentationDefaults"].toObject();
             d.remove("maximumLifetimePresentations");
             c["presentationDefaults"] = d;
         },
         true},
    };
    for (const Case& c : cases) {
        // Built inside the loop so that changes do not pile up; a key removed by one case would
        // otherwise be missing in the next.
        QJsonObject json = formatsBaseCatalog();
        c.change(json);
        bool decoded = true;
        try {
            MessageCatalog::decode(QJsonDocument(json).toJson());
        } catch (const DecodingError&) {
            // Counts DecodingError alone as a refusal. An exception of another type leaves the
            // loop and fails the test instead of passing as an expected rejection.
            decoded = false;
        }
        EXPECT_EQ(decoded, c.decodes) << c.name;
    }
}

// Shows that a catalog survives encoding and decoding unchanged, while whatever the types do not
// model, here an unknown key and an explicit null, is gone from the output.
TEST(MessageCatalogFormat, RoundTripDropsUnknownKeysAndNulls) {
    QJsonObject json = formatsBaseCatalog();
    // onMessage() only builds the function; the trailing (json) is what applies it to this
    // catalog.
    onMessage([](QJsonObject& m) {
        m["extra"] = 1;
        m["series"] = QJsonValue::Null;
    })(json);
    const MessageCatalog catalog = MessageCatalog::decode(QJsonDocument(json).toJson());
    const QByteArray encoded = catalog.encode();
    // Searches the raw bytes of the whole document, so no key or value in the fixture's
    // publication may contain "extra" or "null", or these two checks would fail for the wrong
    // reason.
    EXPECT_FALSE(encoded.contains("extra"));
    EXPECT_FALSE(encoded.contains("null"));
    EXPECT_EQ(MessageCatalog::decode(encoded), catalog);
    // Encoding the same value again must give identical bytes, so the output may not depend on
    // anything that varies between calls, such as an unordered key sequence.
    EXPECT_EQ(catalog.encode(), encoded);
}

// Fixes the fallback chains. The symbol comes from an icon of kind symbol with a non-empty name,
// then from the category, then is "megaphone"; an image icon named "star" therefore still gives
// "lightbulb". A missing priority counts as normal, and an effective priority of welcome replaces
// the card subtitle with a fixed invitation.
TEST(MessageCatalogFormat, DerivedSymbolSubtitleAndPriority) {
    struct Case {
        const char* name;
        std::function<void(MessagePublication&)> change;
        QString symbol;
        QString cardSubtitle;
        MessagePriority priority;
    };
    const Case cases[] = {
        {"tip", [](MessagePublication&) {}, "lightbulb", "Subtitle of m", MessagePriority::normal},
        {"premium", [](MessagePublication& p) { p.category = MessageCategory::premium; }, "heart.fill", "Subtitle of m",
         MessagePriority::normal},
        {"symbol icon", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::symbol, "star", {}, {}}; }, "star",
         "Subtitle of m", MessagePriority::normal},
        {"empty symbol name", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::symbol, "", {}, {}}; },
         "lightbulb", "Subtitle of m", MessagePriority::normal},
        {"image icon", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::image, "star", {}, {}}; },
         "lightbulb", "Subtitle of m", MessagePriority::normal},
        {"no icon, no category",
         [](MessagePublication& p) {
             // Takes away the three values the results derive from, so each assertion reaches the
             // last step of its fallback.
             p.category.reset();
             p.priority.reset();
             p.subtitle.reset();
         },
         "megaphone", "", MessagePriority::normal},
        {"low with welcome delivery",
         [](MessagePublication& p) {
             // The explicit low priority is set on purpose: a welcome delivery has to win over it,
             // and the subtitle follows the effective priority, not the stored one.
             p.priority = MessagePriority::low;
             p.initialDelivery = MessageInitialDelivery{MessageInitialDelivery::Behavior::welcome};
         },
         "lightbulb", "Click to read this message.", MessagePriority::welcome},
        {"welcome priority", [](MessagePublication& p) { p.priority = MessagePriority::welcome; }, "lightbulb",
         "Click to read this message.", MessagePriority::welcome},
    };
    for (const Case& c : cases) {
        // The id matters here, since the expected "Subtitle of m" is the text the fixture derives
        // from it.
        MessagePublication p = publication("m");
        c.change(p);
        EXPECT_EQ(p.symbolName(), c.symbol) << c.name;
        EXPECT_EQ(p.cardSubtitle(), c.cardSubtitle) << c.name;
        EXPECT_EQ(p.effectivePriority(), c.priority) << c.name;
    }
}

// Covers the stored form of delivery records and the small JSON object a break shows as a teaser,
// including the values both derive from a publication.
TEST(DeliveredMessageStoreFormat, ShapesOfStoreAndTeaser) {
    // Compares the literal text, so it fixes indentation, key order and version as well as
    // content; trimmed() leaves surrounding white space out of the comparison. A change of the
    // stored layout shows up here first.
    EXPECT_EQ(DeliveredMessageStore{}.encode().trimmed(), QByteArray("{\n    \"records\": {\n    },\n    \"version\": 1\n}"));

    DeliveredMessage record = DeliveredMessage::delivered(publication("m1"), at("2026-03-01T09:00:00Z"));
    EXPECT_TRUE(record.isUnread());
    EXPECT_EQ(record.sortDate(), at("2026-03-01T09:00:00Z"));
    // Presentations move the sort date on from the delivery on 1 March to the showing on 3 March.
    // The dates are in ascending order, so the last one is also the latest.
    record.presentationDates = {at("2026-03-02T09:00:00Z"), at("2026-03-03T09:00:00Z")};
    EXPECT_EQ(record.sortDate(), at("2026-03-03T09:00:00Z"));
    DeliveredMessageStore store;
    store.records.insert("m1", record);
    EXPECT_EQ(DeliveredMessageStore::decode(store.encode()), store);

    // Records always carry both lists; one without them is not ours.
    for (const char* key : {"presentationDates", "selectedActionIDs"}) {
        // Starts from the complete store for each key, so exactly one list is missing at a time.
        // The nested objects are copies and are put back from the inside out: record, then
        // records, then root.
        QJsonObject json = QJsonDocument::fromJson(store.encode()).object();
        QJsonObject records = json["records"].toObject();
        QJsonObject stored = records["m1"].toObject();
        stored.remove(key);
        records["m1"] = stored;
        json["records"] = records;
        EXPECT_THROW(DeliveredMessageStore::decode(QJsonDocument(json).toJson()), DecodingError) << key;
    }

    // With category, title and subtitle unset, the teaser falls back to "announcement" and still
    // writes both texts as empty strings. Comparing whole objects also proves that no image or
    // colour key appears when the message has no icon.
    MessagePublication bare = publication("bare");
    bare.category.reset();
    bare.title.reset();
    bare.subtitle.reset();
    const QJsonObject plain = messages::BreakMessageTeaser::of(bare, std::nullopt).toJson();
    EXPECT_EQ(plain, (QJsonObject{{"id", "bare"}, {"category", "announcement"}, {"symbolName", "megaphone"},
                                  {"title", ""}, {"subtitle", ""}}));

    MessagePublication welcome = publication("hello");
    welcome.initialDelivery = MessageInitialDelivery{MessageInitialDelivery::Behavior::welcome};
    // The icon's own address is remote, but the teaser must carry the local file handed to of(),
    // as the last assertion checks. The colour is taken from the icon, and the welcome delivery
    // gives the teaser a subtitle worded differently from the card's.
    welcome.icon = MessageIcon{MessageIcon::Kind::image, {}, QUrl("https://example.com/a.png"), "#112233"};
    const auto teaser = messages::BreakMessageTeaser::of(welcome, QUrl::fromLocalFile("/icons/hello.png"));
    EXPECT_EQ(teaser.subtitle, "Click here to read this message after your break.");
    EXPECT_EQ(teaser.iconColor, "#112233");
    EXPECT_EQ(teaser.toJson()["imageURL"].toString(), "file:///icons/hello.png");
}

// Runs validated() on a catalog of one changed publication per case and compares the exact reason.
// Limits are tested in pairs, the last accepted value and the first refused one: 160 and 161 for
// identifiers, 200 and 201 for titles, 80 and 81 for subtitles, 1000 and 1001 for previews.
TEST(MessageCatalogValidation, ReasonsAtTheirBoundaries) {
    // Takes four UTF-16 units in a QString, so 200 of them have a size() of 800 and must still
    // pass the title limit of 200. Measuring with size() would refuse them.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");  // thumbs up with a skin tone: one character
    struct Case {
        const char* name;
        std::function<void(MessagePublication&)> change;
        QString reason;  // empty: valid
    };
    // Gives an otherwise complete action, so that a case fails for the one thing it leaves out or
    // spoils. The default id is shared by all calls without a second argument, which is what makes
    // the duplicate case collide.
    const auto action = [](MessageAction::Kind kind, QString id = "a") {
        MessageAction a;
        a.id = std::move(id);
        a.kind = kind;
        a.title = "Go";
        return a;
    };
    const auto group = [](QList<MessageAction> actions) {
        MessageActionGroup g;
        g.actions = std::move(actions);
        return g;
    };
    const Case cases[] = {
        {"valid", [](MessagePublication&) {}, ""},
        {"id of 160", [](MessagePublication& p) { p.id = QString(160, 'a'); }, ""},
        {"id of 161", [](MessagePublication& p) { p.id = QString(161, 'a'); }, "identifier is empty, too long, or contains unsafe characters"},
        {"id with a space", [](MessagePublication& p) { p.id = "a b"; }, "identifier is empty, too long, or contains unsafe characters"},
        {"id with a slash", [](MessagePublication& p) { p.id = "a/b"; }, "identifier is empty, too long, or contains unsafe characters"},
        {"id with an accent", [](MessagePublication& p) { p.id = QString::fromUtf8("caf\xC3\xA9"); }, "identifier is empty, too long, or contains unsafe characters"},
        {"id with CR LF", [](MessagePublication& p) { p.id = "a\r\nb"; }, "identifier is empty, too long, or contains unsafe characters"},
        {"empty id", [](MessagePublication& p) { p.id = ""; }, "identifier is empty, too long, or contains unsafe characters"},
        {"safe punctuation", [](MessagePublication& p) { p.id = "Ab-9_x.y"; }, ""},
        {"tombstone", [](MessagePublication& p) {
             // Starts from an empty publication to show that a removed message needs no title,
             // category or other content, just its id, state and removal date.
             p = MessagePublication{};
             p.id = "gone";
             p.state = MessageState::removed;
             p.removedAt = at("2026-01-01T00:00:00Z");
         }, ""},
        {"tombstone without date", [](MessagePublication& p) { p.state = MessageState::removed; }, "a tombstone requires removedAt"},
        {"draft checked too", [](MessagePublication& p) {
             // Being a draft does not excuse a message from the content rules, unlike being
             // removed.
             p.state = MessageState::draft;
             p.title.reset();
         }, "title or subtitle is missing or too long"},
        {"revision 0", [](MessagePublication& p) { p.revision = 0; }, "revision must be positive"},
        {"no createdAt", [](MessagePublication& p) { p.createdAt.reset(); }, "category, isPromotional, priority, and createdAt are required"},
        {"title of 200", [](MessagePublication& p) { p.title = QString(200, 't'); }, ""},
        {"title of 201", [](MessagePublication& p) { p.title = QString(201, 't'); }, "title or subtitle is missing or too long"},
        {"title of 200 emoji", [&](MessagePublication& p) { p.title = emoji.repeated(200); }, ""},
        {"empty subtitle", [](MessagePublication& p) { p.subtitle = ""; }, "title or subtitle is missing or too long"},
        {"subtitle of 80", [&](MessagePublication& p) { p.subtitle = emoji.repeated(80); }, ""},
        {"subtitle of 81", [](MessagePublication& p) { p.subtitle = QString(81, 's'); }, "subtitle exceeds the 80-character break teaser limit"},
        {"preview of 1000", [](MessagePublication& p) { p.preview = QString(1000, 'p'); }, ""},
        {"preview of 1001", [](MessagePublication& p) { p.preview = QString(1001, 'p'); }, "preview is too long"},
        {"empty preview", [](MessagePublication& p) { p.preview = ""; }, ""},
        {"HTTPS in capitals", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::image, {}, QUrl("HTTPS://example.com/i.png"), {}}; }, ""},
        {"icon over http", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::image, {}, QUrl("http://example.com/i.png"), {}}; }, "icon URL must use HTTPS"},
        {"icon without host", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::image, {}, QUrl("https:///i.png"), {}}; }, "icon URL must use HTTPS"},
        {"image icon without URL", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::image, {}, {}, {}}; }, "icon URL must use HTTPS"},
        {"symbol icon URL not looked at", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::symbol, {}, QUrl("http://x"), {}}; }, ""},
        {"colour mixed case", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::symbol, {}, {}, "#aB12cD"}; }, ""},
        {"colour of six", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::symbol, {}, {}, "aB12cD"}; }, "icon color must use #RRGGBB hexadecimal notation"},
        {"colour with G", [](MessagePublication& p) { p.icon = MessageIcon{MessageIcon::Kind::symbol, {}, {}, "#GB12cD"}; }, "icon color must use #RRGGBB hexadecimal notation"},
        {"inline over http", [](MessagePublication& p) { p.content = MessageContent{MessageContent::Kind::inlineText, "Hi", {}, QUrl("http://x")}; }, ""},
        {"inline without text", [](MessagePublication& p) { p.content = MessageContent{MessageContent::Kind::inlineText, "", {}, {}}; }, "inline content requires ZarvoMark text"},
        {"wordpress without post", [](MessagePublication& p) { p.content = MessageContent{MessageContent::Kind::wordpress, {}, {}, QUrl("https://x")}; }, "WordPress content requires a post ID"},
        {"wordpress without URL", [](MessagePublication& p) { p.content = MessageContent{MessageContent::Kind::wordpress, {}, 4, {}}; }, "content URL must use HTTPS"},
        {"return interval 0", [](MessagePublication& p) { p.dismissal = MessageDismissalPolicy{MessageDismissalPolicy::Behavior::scheduledReturn, 0.0}; }, "scheduledReturn requires a positive minimumReturnInterval"},
        {"permanent with negative", [](MessagePublication& p) { p.dismissal = MessageDismissalPolicy{MessageDismissalPolicy::Behavior::permanent, -1.0}; }, ""},
        {"negative minimum break", [](MessagePublication& p) { p.presentation = MessagePresentationPolicy{.minimumBreakDuration = -1.0, .maximumActiveDays = -2}; }, ""},
        {"negative repeat", [](MessagePublication& p) { p.presentation = MessagePresentationPolicy{.repeatInterval = -1.0}; }, "presentation intervals and limits cannot be negative"},
        {"settings without destination", [&](MessagePublication& p) { p.actionGroup = group({action(MessageAction::Kind::settings)}); }, "a settings action requires a destination"},
        {"survey without value", [&](MessagePublication& p) { p.actionGroup = group({action(MessageAction::Kind::surveyResponse)}); }, "a survey response requires a value"},
        {"support without URL", [&](MessagePublication& p) { p.actionGroup = group({action(MessageAction::Kind::support)}); }, ""},
        {"external over http", [&](MessagePublication& p) {
             // A support action may lack an address altogether, but an address that is given must
             // use HTTPS.
             MessageAction a = action(MessageAction::Kind::external);
             a.url = QUrl("http://x");
             p.actionGroup = group({a});
         }, "action URL must use HTTPS"},
        {"action without title", [&](MessagePublication& p) {
             MessageAction a = action(MessageAction::Kind::support);
             a.title = "";
             p.actionGroup = group({a});
         }, "an action has a missing identifier or title"},
        {"duplicate action", [&](MessagePublication& p) { p.actionGroup = group({action(MessageAction::Kind::support), action(MessageAction::Kind::support)}); }, "an action identifier is duplicated"},
    };
    for (const Case& c : cases) {
        MessagePublication p = publication("m1");
        c.change(p);
        const auto result = validated(catalogOf({p}));
        // get_if gives null when the result holds the catalog, so a null pointer means the case
        // was accepted.
        const auto* error = std::get_if<MessageValidationError>(&result);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(error, nullptr) << c.name << ": " << (error ? error->description().toStdString() : "");
        } else {
            // Has to be an ASSERT, because the next line dereferences the pointer. The price is
            // that the remaining cases do not run after such a failure.
            ASSERT_NE(error, nullptr) << c.name;
            // Uses the id after the change, so a refused identifier is expected in the message
            // exactly as given. The two-argument arg() fills both places in one pass, so a percent
            // sign in the id would not be expanded again.
            EXPECT_EQ(error->description(), QStringLiteral("Message '%1' is invalid: %2.").arg(p.id, c.reason)) << c.name;
        }
    }
}

// Fixes which error is reported when several apply: first the schema version, then the
// presentation defaults, then the messages in list order.
TEST(MessageCatalogValidation, CatalogRulesComeFirst) {
    // Has two faults at once; the unsupported version must be the one reported.
    MessageCatalog schema = catalogOf({});
    schema.schemaVersion = 2;
    schema.presentationDefaults.repeatInterval = -1;
    EXPECT_EQ(std::get<MessageValidationError>(validated(schema)).description(), "Unsupported Messages catalog schema version 2.");

    // The same negative interval under the default schema version is now reported, with 'catalog'
    // standing where a message id would.
    MessageCatalog negative = catalogOf({});
    negative.presentationDefaults.repeatInterval = -1;
    EXPECT_EQ(std::get<MessageValidationError>(validated(negative)).description(),
              "Message 'catalog' is invalid: presentation defaults cannot be negative.");
    negative.presentationDefaults = {};
    // No lifetime limit at all is valid, so the check for negative values must accept an unset
    // one.
    negative.presentationDefaults.maximumLifetimePresentations.reset();
    EXPECT_TRUE(std::holds_alternative<MessageCatalog>(validated(negative)));

    MessagePublication broken = publication("twice");
    broken.title.reset();
    // The second message is both a duplicate and broken. Its identifier is checked before its
    // content, so the duplicate is reported.
    EXPECT_EQ(std::get<MessageValidationError>(validated(catalogOf({publication("twice"), broken}))).description(),
              "The Messages catalog contains duplicate identifier 'twice'.");
    // With the order reversed, the broken message comes first and is reported before the second
    // use of its identifier is reached.
    EXPECT_EQ(std::get<MessageValidationError>(validated(catalogOf({broken, publication("twice")}))).description(),
              "Message 'twice' is invalid: title or subtitle is missing or too long.");

    // The same action id in two messages is fine.
    MessagePublication a = publication("a"), b = publication("b");
    MessageAction support;
    support.id = "x";
    support.kind = MessageAction::Kind::support;
    support.title = "Help";
    // The initialiser is positional, with the actions as its sixth value, so a change to the order
    // of members in MessageActionGroup has to be repeated here.
    a.actionGroup = b.actionGroup = MessageActionGroup{MessageActionGroup::Kind::single, {}, {}, {}, {}, {support}, {}};
    EXPECT_TRUE(std::holds_alternative<MessageCatalog>(validated(catalogOf({a, b}))));
}

// Guards the resource itself: an edit to the JSON that breaks decoding throws and fails the test,
// and one that breaks a rule fails the variant check.
TEST(MessageCatalogValidation, ShippedCatalogIsValid) {
    const MessageCatalog shipped =
        MessageCatalog::decode(readMessageFile(QStringLiteral(LUMIVEX_RESOURCES "/MessagesCatalog.json")));
    EXPECT_TRUE(std::holds_alternative<MessageCatalog>(validated(shipped)));
    int immediate = 0;
    for (const MessagePublication& p : shipped.messages)
        if (p.initialDelivery && p.initialDelivery->behavior == MessageInitialDelivery::Behavior::immediate) ++immediate;
    // Requires at least one message with immediate delivery, not an exact number, so messages can
    // be added or retired without touching the test.
    EXPECT_GE(immediate, 1);
}
