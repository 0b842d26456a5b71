/*
 * Turns loosely typed dictionaries into the rows, defer options and calendar sections that a rules
 * list shows, and carries the user's edits back. Each setter changes the matching row first,
 * signals the change and then tells the handler, which in this program is the pane's controller.
 * The row therefore shows the new value at once, and the controller can save without rebuilding
 * the list.
 */
#include "rules/widgets/RulesModel.h"

namespace lumivex {

namespace {

// Only a real string counts: a number or a missing key gives the fallback and is not converted to
// text.
QString textFor(const QVariantMap& map, const QString& key, const QString& fallback) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// As strict as textFor(): an integer 1 is not taken for true.
bool flagFor(const QVariantMap& map, const QString& key, bool fallback) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

}  // namespace

// Starts from a default row and passes each default as the fallback, so a missing or wrongly typed
// key leaves its field as a new row has it.
RulesRow RulesRow::fromDictionary(const QVariantMap& d) {
    RulesRow row;
    row.identifier = textFor(d, QStringLiteral("identifier"), row.identifier);
    row.title = textFor(d, QStringLiteral("title"), row.title);
    row.subtitle = textFor(d, QStringLiteral("subtitle"), row.subtitle);
    row.kind = textFor(d, QStringLiteral("kind"), row.kind);
    row.isEnabled = flagFor(d, QStringLiteral("isEnabled"), row.isEnabled);
    row.condition = textFor(d, QStringLiteral("condition"), row.condition);
    row.state = textFor(d, QStringLiteral("state"), row.state);
    const QVariant action = d.value(QStringLiteral("action"));
    // A plain int and a qint64 reach a QVariant as different types, so both are accepted; anything
    // else keeps the default action.
    if (action.typeId() == QMetaType::Int || action.typeId() == QMetaType::LongLong) row.action = action.toLongLong();
    row.location = textFor(d, QStringLiteral("location"), row.location);
    row.filter = textFor(d, QStringLiteral("filter"), row.filter);
    const QVariant icon = d.value(QStringLiteral("icon"));
    if (icon.typeId() == QMetaType::QIcon) row.icon = icon.value<QIcon>();
    const QVariant symbol = d.value(QStringLiteral("symbolName"));
    if (symbol.typeId() == QMetaType::QString) row.symbolName = symbol.toString();
    const QVariant color = d.value(QStringLiteral("symbolColor"));
    if (color.typeId() == QMetaType::QColor) row.symbolColor = color.value<QColor>();
    row.scriptInstalled = flagFor(d, QStringLiteral("scriptInstalled"), row.scriptInstalled);
    row.scriptDownloading = flagFor(d, QStringLiteral("scriptDownloading"), row.scriptDownloading);
    row.scriptCanDownload = flagFor(d, QStringLiteral("scriptCanDownload"), row.scriptCanDownload);
    return row;
}

// These four kinds have a fixed sentence whatever title the row carries; the others, such as app,
// calendar and script, show their own.
QString RulesRow::displayTitle() const {
    if (kind == QLatin1String("focus")) return QStringLiteral("Do Not Disturb is on");
    if (kind == QLatin1String("fullscreen")) return QStringLiteral("Fullscreen app is active");
    if (kind == QLatin1String("screensaver")) return QStringLiteral("Screensaver is active");
    if (kind == QLatin1String("sleep")) return QStringLiteral("Display is asleep");
    return title;
}

RulesModel::RulesModel(const QList<RulesRow>& rows, const QList<QVariantMap>& calendarItems,
                       RulesListActionHandling* handler, QObject* handlerOwner, QObject* parent)
    : QObject(parent),
      rows_(rows),
      deferOptions_(makeDeferOptions()),
      calendarSections_(makeCalendarSections(calendarItems)),
      handler_(handler),
      handlerOwner_(handlerOwner) {}

// Positive values are minutes and negative ones are special choices. The entries with an empty
// label part the groups and have no value at all, so they cannot be mistaken for a choice. The
// chosen number goes through setAction() to the controller, which turns it into a rule action.
QList<DeferOption> RulesModel::makeDeferOptions() {
    const auto option = [](const char* label, std::optional<qint64> value) {
        return DeferOption{QUuid::createUuid(), QString::fromUtf8(label), value};
    };
    return {option("automatically skip", -1),    option("", std::nullopt),
            option("postpone 1 minute", 1),      option("postpone 2 minutes", 2),
            option("postpone 5 minutes", 5),     option("postpone 10 minutes", 10),
            option("postpone 20 minutes", 20),   option("postpone 30 minutes", 30),
            option("", std::nullopt),            option("ignore natural break", -10),
            option("treat as natural break", -11)};
}

// Splits the flat menu at separators and disabled items, the latter serving as headings. The items
// A, B, a separator, a disabled "Work" and C give an untitled section with A and B, then a section
// "Work" with C.
QList<CalendarSection> RulesModel::makeCalendarSections(const QList<QVariantMap>& items) {
    QList<CalendarSection> sections;
    QList<CalendarOption> pending;
    std::optional<QString> pendingTitle;
    // The title is left alone here; both callers inside the loop set or reset it right afterwards.
    const auto flush = [&] {
        sections.append({QUuid::createUuid(), pendingTitle, pending});
        pending.clear();
    };
    for (const QVariantMap& item : items) {
        if (flagFor(item, QStringLiteral("isSeparator"), false)) {
            // Flushing only when something is pending avoids empty sections, so a heading with no
            // items under it disappears.
            if (!pending.isEmpty()) flush();
            // A heading reaches only as far as the next separator; items after that are untitled.
            pendingTitle.reset();
        } else if (flagFor(item, QStringLiteral("isEnabled"), true)) {
            // An item without an "isEnabled" key lands here too, as it counts as enabled.
            const QVariant image = item.value(QStringLiteral("image"));
            pending.append({QUuid::createUuid(), textFor(item, QStringLiteral("title"), QString()),
                            textFor(item, QStringLiteral("identifier"), QString()),
                            image.typeId() == QMetaType::QIcon ? std::optional<QIcon>(image.value<QIcon>()) : std::nullopt});
        } else {
            if (!pending.isEmpty()) flush();
            pendingTitle = textFor(item, QStringLiteral("title"), QString());
        }
    }
    // The last section has no separator or heading after it to close it.
    if (!pending.isEmpty()) flush();
    return sections;
}

template <typename Change>
void RulesModel::change(const QString& identifier, Change change) {
    // Stops at the first match, so identifiers are expected to be unique. An unknown one changes
    // nothing and sends no signal, but the setters still tell the handler.
    for (RulesRow& row : rows_) {
        if (row.identifier != identifier) continue;
        change(row);
        emit rowsChanged();
        return;
    }
}

void RulesModel::setEnabled(const QString& identifier, bool isEnabled) {
    change(identifier, [&](RulesRow& row) { row.isEnabled = isEnabled; });
    // The handler may be gone, in which case the edit stays in this model only.
    if (auto* h = handler()) h->setRuleEnabled(identifier, isEnabled);
}

void RulesModel::setState(const QString& identifier, const QString& state) {
    change(identifier, [&](RulesRow& row) { row.state = state; });
    if (auto* h = handler()) h->setRuleState(identifier, state);
}

void RulesModel::setCondition(const QString& identifier, const QString& condition) {
    change(identifier, [&](RulesRow& row) { row.condition = condition; });
    if (auto* h = handler()) h->setRuleCondition(identifier, condition);
}

void RulesModel::setAction(const QString& identifier, qint64 value) {
    change(identifier, [&](RulesRow& row) { row.action = value; });
    if (auto* h = handler()) h->setRuleAction(identifier, value);
}

void RulesModel::setLocation(const QString& identifier, const QString& location) {
    change(identifier, [&](RulesRow& row) { row.location = location; });
    // The location edited here is a calendar's identifier, hence the handler's calendar method.
    if (auto* h = handler()) h->setRuleCalendar(identifier, location);
}

void RulesModel::setFilter(const QString& identifier, const QString& filter) {
    change(identifier, [&](RulesRow& row) { row.filter = filter; });
    if (auto* h = handler()) h->setRuleFilter(identifier, filter);
}

void RulesModel::removeRow(const QString& identifier) {
    // The row goes before the handler is told, because deleting the rule makes the controller
    // rebuild its whole list.
    if (rows_.removeIf([&](const RulesRow& row) { return row.identifier == identifier; }) > 0) emit rowsChanged();
    // Rows with an empty identifier are dropped here, but no rule can be named by it, so the
    // handler is not called.
    if (auto* h = handler(); h && !identifier.isEmpty()) h->deleteRule(identifier);
}

}  // namespace lumivex
