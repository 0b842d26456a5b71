#include "model/settings/Rules.h"

#include "core/Version2Import.h"
#include "model/settings/Version2Integer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace lumivex {
namespace {

using Rule = Settings::Rules::Rule;

std::shared_ptr<Rule> makeRule(Rule::Kind kind, bool enabled, const QString& location = {}) {
    auto rule = std::make_shared<Rule>();
    rule->kind = kind;
    rule->isEnabled = enabled;
    rule->location = location;
    return rule;
}

// A top-level array whose elements are all texts.
std::optional<QStringList> textArray(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QStringList texts;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

bool flagIsOn(const QJsonObject& dictionary, const QString& key) {
    bool on = false;
    Version2Import::readBool(on, key, dictionary);
    return on;
}

// The calendar rule of the old "skip during calendar events" option, when both of its texts exist.
std::shared_ptr<Rule> importVersion2CalendarRule(const QJsonObject& advanced) {
    const QJsonValue identifier = advanced.value(QStringLiteral("calendarIdentifier"));
    const QJsonValue filter = advanced.value(QStringLiteral("calendarEventFilter"));
    if (!identifier.isString() || !filter.isString()) return nullptr;
    auto rule = makeRule(Rule::Kind::calendar, true, identifier.toString());
    rule->filter = filter.toString();
    return rule;
}

}  // namespace

Settings::Rules::Rules() : items_(defaultRules()) {}

Settings::Rules::~Rules() = default;

Settings::Rules::RuleList Settings::Rules::defaultRules() {
    // Applications during which a break would interrupt: video calls, the camera, video players
    // and screen capture. On Linux an application is named by the absolute path of its executable.
    return {
        makeRule(Rule::Kind::app, true, QStringLiteral("/usr/bin/linphone")),
        makeRule(Rule::Kind::app, true, QStringLiteral("/usr/bin/cheese")),
        makeRule(Rule::Kind::app, true, QStringLiteral("/usr/bin/totem")),
        makeRule(Rule::Kind::app, true, QStringLiteral("/usr/bin/mpv")),
        makeRule(Rule::Kind::app, true, QStringLiteral("/usr/bin/vlc")),
        makeRule(Rule::Kind::app, true, QStringLiteral("/opt/zoom/zoom")),
        makeRule(Rule::Kind::app, true, QStringLiteral("/opt/zoom/aomhost")),
        makeRule(Rule::Kind::app, true, QStringLiteral("/usr/bin/obs")),
        makeRule(Rule::Kind::focus, false),
        makeRule(Rule::Kind::fullscreen, false),
        makeRule(Rule::Kind::screensaver, true),
        makeRule(Rule::Kind::sleep, true),
    };
}

Settings::Rules::Rules(const JsonReader& reader) {
    const QString key = QStringLiteral("items");
    const QJsonValue value = reader.object().value(key);
    if (!value.isArray()) {
        if (reader.contains(key)) reader.noteReadAsDefault(key);
        setItems(defaultRules());
        return;
    }
    const QJsonArray array = value.toArray();
    RuleList items;
    items.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        try {
            items.append(std::make_shared<Rule>(reader.element(key, array, i)));
        } catch (const DecodingError& error) {
            undecoded_.entries.append(array.at(i));
            undecoded_.positions.append(i);
            undecoded_.reasons.append(error.message());
        }
    }
    setItems(std::move(items));
}

void Settings::Rules::setItems(RuleList items) {
    items_ = std::move(items);
    notifyChanged(QStringLiteral("items"));
}

void Settings::Rules::rememberItemValues() {
    std::vector<Rule> values;
    values.reserve(items_.size());
    for (const auto& rule : items_)
        if (rule) values.push_back(*rule);
    rememberedItems_ = std::move(values);
}

bool Settings::Rules::itemValuesDiffer() const {
    if (!rememberedItems_) return true;
    const auto& values = *rememberedItems_;
    std::size_t index = 0;
    for (const auto& rule : items_) {
        if (!rule) continue;
        if (index == values.size() || !(*rule == values[index])) return true;
        ++index;
    }
    return index != values.size();
}

void Settings::Rules::encode(QJsonObject& object) const {
    QJsonArray array;
    qsizetype kept = 0;
    // Each rule that could not be read goes back at its old place, or last once the list is shorter.
    const auto keepDueEntries = [&] {
        while (kept < undecoded_.entries.size() && undecoded_.positions.value(kept) <= array.size())
            array.append(undecoded_.entries.at(kept++));
    };
    for (const auto& rule : items_) {
        keepDueEntries();
        QJsonObject element;
        rule->encode(element);
        array.append(element);
    }
    keepDueEntries();
    while (kept < undecoded_.entries.size()) array.append(undecoded_.entries.at(kept++));
    object.insert(QStringLiteral("items"), array);
}

QString Settings::Rules::description() const {
    QStringList rules;
    for (const auto& rule : items_) rules.append(rule->description());
    return QStringLiteral("Rules: ") + rules.join(QStringLiteral(", "));
}

void Settings::Rules::importVersion2(const QJsonValue& preferences) {
    if (!preferences.isObject()) return;
    const QJsonObject dictionary = preferences.toObject();
    const QJsonValue advancedValue = dictionary.value(QStringLiteral("advanced"));
    const auto front = textArray(dictionary.value(QStringLiteral("frontExclusions")));
    const auto open = textArray(dictionary.value(QStringLiteral("openExclusions")));
    if (!advancedValue.isObject() || !front || !open || (front->isEmpty() && open->isEmpty())) return;
    const QJsonObject advanced = advancedValue.toObject();

    Rule::Action action = Rule::Action::skip;
    if (const auto minutes = readVersion2Integer(advanced, QStringLiteral("deferMinutesForExclusions")))
        action = actionForDeferMinutes(*minutes);

    RuleList items;
    for (const auto& [locations, state] : {std::pair{*front, Rule::State::front}, std::pair{*open, Rule::State::open}}) {
        for (const QString& location : locations) {
            auto rule = makeRule(Rule::Kind::app, true, location);
            rule->state = state;
            rule->action = action;
            items.append(rule);
        }
    }
    if (flagIsOn(advanced, QStringLiteral("skipDuringCalendarEvents")))
        if (auto rule = importVersion2CalendarRule(advanced)) items.append(rule);
    if (flagIsOn(advanced, QStringLiteral("skipDuringFocus"))) items.append(makeRule(Rule::Kind::focus, true));
    if (flagIsOn(advanced, QStringLiteral("skipDuringScreensaver")))
        items.append(makeRule(Rule::Kind::screensaver, true));
    if (flagIsOn(advanced, QStringLiteral("skipDuringSleep"))) items.append(makeRule(Rule::Kind::sleep, true));
    // Every condition the old version offered gets a rule, switched off when it was not in use.
    for (Rule::Kind kind : {Rule::Kind::focus, Rule::Kind::fullscreen, Rule::Kind::screensaver, Rule::Kind::sleep}) {
        const bool present = std::any_of(items.cbegin(), items.cend(), [kind](const auto& rule) { return rule->kind == kind; });
        if (!present) items.append(makeRule(kind, false));
    }
    setItems(std::move(items));
}

}  // namespace lumivex
