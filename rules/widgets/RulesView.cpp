/*
 * Builds the scrolling list of rules out of ordinary widgets and keeps it in step with its model.
 * The constructor fills the list through rebuild, which makes one line per row with makeRow. The
 * controls' handlers then write the user's changes into the model under the rule's identifier,
 * apart from the script button, which asks the handler directly. The model's rowsChanged comes
 * back through the event queue to refresh: a changed list of identifiers rebuilds every line, and
 * anything else only updates the dimming. Lines and their parts are told apart by dynamic
 * properties, which refresh and rowWidget read.
 */
#include "rules/widgets/RulesView.h"

#include "activity/widgets/CalendarPopup.h"
#include "core/widgets/ImageHelpers.h"
#include "core/widgets/SymbolIcons.h"
#include "rules/widgets/RuleLineLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// The list inside its scroll area: as tall as its rules are at the width it is given. Their lines
// wrap, and at their narrowest they are taller: a least height of that sum would add blank room
// below the last rule, and a scroll bar when every rule is in view.
class RulesList final : public QWidget {
public:
    // Only the height is given up: the width still comes from the layout, and the scroll area does
    // not squeeze the list below it.
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

// An item whose value is invalid becomes a separator. The selected item is found by its value and
// not its title, so one value can read differently from row to row, as conditionIs does ("is", "is
// true", "contains").
QComboBox* smallPopup(QWidget* parent, const QList<std::pair<QString, QVariant>>& items, const QVariant& selected) {
    auto* popup = new QComboBox(parent);
    popup->setAttribute(Qt::WA_MacSmallSize);
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto& [title, value] : items) {
        if (!value.isValid())
            popup->insertSeparator(popup->count());
        else
            popup->addItem(title, value);
    }
    // A value that no item holds gives -1, and the menu then shows nothing chosen. The menus'
    // handlers listen to activated, which only a user's pick emits, so choosing the item here
    // writes nothing to the model.
    popup->setCurrentIndex(popup->findData(selected));
    return popup;
}

// The rule's own icon wins over a symbol, and a symbol without a colour is tinted mid grey. With
// neither, the result is null and the caller leaves the icon out.
QLabel* iconLabel(const RulesRow& row, QWidget* parent) {
    QIcon icon;
    if (row.icon) {
        icon = *row.icon;
    } else if (row.symbolName) {
        const QImage symbol = zarvo_symbolImage(*row.symbolName).pixmap(16, 16).toImage();
        icon = QIcon(QPixmap::fromImage(zarvo_tintedImageWithColor(symbol, row.symbolColor.value_or(QColor(128, 128, 128)))));
    } else {
        return nullptr;
    }
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("icon"));
    label->setPixmap(icon.pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

// A part of a rule that is off is drawn at 0.7 opacity; one that is on needs no effect at all.
void dim(QWidget* part, bool dimmed) {
    // Qt deletes the effect that is replaced, so turning a rule on also frees its opacity effect.
    if (!dimmed) return part->setGraphicsEffect(nullptr);
    // refresh comes through here after every change, so a part that is already dimmed keeps the
    // effect it has.
    if (part->graphicsEffect()) return;
    auto* opacity = new QGraphicsOpacityEffect(part);
    opacity->setOpacity(0.7);
    part->setGraphicsEffect(opacity);
}

// Room for about a dozen characters of the filter, past the field's frame.
int filterMinimumWidth(const QLineEdit& field) {
    return field.fontMetrics().averageCharWidth() * 12 + field.minimumSizeHint().width();
}

}  // namespace

RulesView::RulesView(RulesModel* model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName(QStringLiteral("rulesView"));
    setWidgetResizable(true);
    setMinimumHeight(minimumListHeight);
    setFrameShape(QFrame::StyledPanel);
    list_ = new RulesList;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(3, 0, 3, 0);
    rows_->setSpacing(0);
    // The list's layout has to be in place before this call for the scroll area to show it; the
    // area owns the list afterwards.
    setWidget(list_);
    if (model_) {
        model_->setParent(this);
        // Queued, because an edit starts inside a control's own signal: a direct refresh after a
        // click on the remove button would delete that button while it is still emitting clicked.
        connect(model_, &RulesModel::rowsChanged, this, &RulesView::refresh, Qt::QueuedConnection);
    }
    rebuild();
}

QWidget* RulesView::rowWidget(const QString& identifier) const {
    for (QWidget* child : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->property("ruleIdentifier").toString() == identifier) return child;
    return nullptr;
}

// Compares the identifiers in order, since the lines are listed as they were made, which is the
// model's order. Lines A, B, C against rows A, C cause a rebuild; against rows A, B, C only the
// dimming below is brought up to date.
void RulesView::refresh() {
    QStringList shown;
    for (QWidget* child : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        shown << child->property("ruleIdentifier").toString();
    QStringList rows;
    if (model_)
        for (const RulesRow& row : model_->rows()) rows << row.identifier;
    // The controls already show what they changed: only a removed row rebuilds the lines, so a
    // filter being typed keeps its field.
    if (shown != rows) return rebuild();
    for (const RulesRow& row : model_->rows()) {
        QWidget* line = rowWidget(row.identifier);
        if (!line) continue;
        for (QWidget* part : line->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (part->property("ruleGroup").toBool()) dim(part, !row.isEnabled);
    }
}

void RulesView::rebuild() {
    // The lines are deleted at once, not with deleteLater, so a later search by identifier cannot
    // meet an old line beside its replacement. The stretch at the end has no widget, and deleting
    // null does nothing.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (model_)
        for (const RulesRow& row : model_->rows()) rows_->addWidget(makeRow(row));
    // Takes the spare height, so that a few rules stay together at the top.
    rows_->addStretch(1);
}

QWidget* RulesView::makeRow(const RulesRow& row) {
    auto* line = new QWidget(list_);
    line->setProperty("ruleIdentifier", row.identifier);
    auto* layout = new RuleLineLayout(line);
    layout->setContentsMargins(8, 3, 8, 3);
    const bool app = row.kind == QLatin1String("app");
    layout->setAlignTop(app);
    // The handlers run long after this call, so they hold a copy of the identifier rather than the
    // row, which belongs to the model. The QPointer turns null when the model goes, and they then
    // do nothing.
    const QString id = row.identifier;
    QPointer<RulesModel> model = model_;
    // The rule itself (from "If" to the action) is dimmed while the rule is off; its controls
    // still work.
    const auto add = [&](QWidget* widget, RuleLineLayout::Role role, bool inGroup = true) {
        if (inGroup) {
            widget->setProperty("ruleGroup", true);
            dim(widget, !row.isEnabled);
        }
        layout->addWidget(widget, role);
    };

    auto* enabled = new QCheckBox(line);
    enabled->setObjectName(QStringLiteral("enabled"));
    // Set before the connection: unlike activated, toggled also fires for a change made in code,
    // and merely building the line of an enabled rule would write to the model.
    enabled->setChecked(row.isEnabled);
    enabled->setToolTip(QStringLiteral("Turn this rule on or off."));
    connect(enabled, &QCheckBox::toggled, this, [model, id](bool on) {
        if (model) model->setEnabled(id, on);
    });
    add(enabled, RuleLineLayout::Role::lead, false);
    auto* ifLabel = new QLabel(QStringLiteral("If"), line);
    ifLabel->setContentsMargins(5, 0, 5, 0);
    add(ifLabel, RuleLineLayout::Role::lead);

    if (row.kind == QLatin1String("calendar")) {
        auto* calendars = new QComboBox(line);
        calendars->setObjectName(QStringLiteral("calendarMenu"));
        calendars->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* items = qobject_cast<QStandardItemModel*>(calendars->model());
        bool anyCalendar = false;
        for (const CalendarSection& section : model_->calendarSections()) {
            if (section.title) {
                // A header has no value and is disabled, so it can be read but not picked.
                calendars->addItem(*section.title);
                if (items) items->item(calendars->count() - 1)->setEnabled(false);
            }
            for (const CalendarOption& option : section.options) {
                calendars->addItem(option.image.value_or(QIcon()), option.title, option.identifier);
                // An empty identifier marks an item of the menu's own. It does not count as a
                // calendar, so a menu holding only such items reads "No Calendars".
                anyCalendar = anyCalendar || !option.identifier.isEmpty();
            }
        }
        // An empty location is not looked up, as it would match an item of the menu's own, whose
        // value is empty too. A location "cal-9" that no option has also gives -1; with other
        // calendars present, the placeholder is then the warning and not "Choose a Calendar".
        calendars->setCurrentIndex(row.location.isEmpty() ? -1 : calendars->findData(row.location));
        // Without its calendar among them the menu says why rather than showing nothing (only
        // then: the text counts in the menu's width).
        if (calendars->currentIndex() < 0)
            calendars->setPlaceholderText(!anyCalendar            ? noCalendarsTitle
                                          : row.location.isEmpty() ? chooseCalendarTitle
                                                                   : calendarPopup::warningTitle);
        connect(calendars, &QComboBox::activated, this, [model, id, calendars](int index) {
            if (!model) return;
            const QString value = calendars->itemData(index).toString();
            if (!value.isEmpty()) return model->setLocation(id, value);
            // An item of the menu's own (more calendar files, or one fewer): the menu goes on
            // showing the rule's calendar.
            const QString title = calendars->itemText(index);
            // The row is read afresh from the model, since its calendar may have changed after
            // this line was built. With the rule's calendar at index 1, picking an own item at
            // index 3 puts the menu back to 1.
            for (const RulesRow& shown : model->rows())
                if (shown.identifier == id) calendars->setCurrentIndex(shown.location.isEmpty() ? -1 : calendars->findData(shown.location));
            // Comes last, and nothing of this menu is used after it: the handler may run a file
            // dialog, whose event loop can delete the list meanwhile. A handler that does not also
            // implement the calendar files interface, or a null one, leaves the pick without
            // effect.
            if (auto* files = dynamic_cast<RulesCalendarFilesHandling*>(model->handler())) files->chooseCalendarFilesItem(title);
        });
        add(calendars, RuleLineLayout::Role::body);
        auto* match = smallPopup(line, {{QStringLiteral("contains"), QStringLiteral("conditionIs")},
                                        {QStringLiteral("doesn't contain"), QStringLiteral("conditionIsNot")}},
                                 row.condition);
        match->setObjectName(QStringLiteral("matchMenu"));
        connect(match, &QComboBox::activated, this, [model, id, match](int index) {
            if (model) model->setCondition(id, match->itemData(index).toString());
        });
        add(match, RuleLineLayout::Role::body);
        auto* filter = new QLineEdit(row.filter, line);
        filter->setObjectName(QStringLiteral("filter"));
        filter->setPlaceholderText(QStringLiteral("any event"));
        filter->setMinimumWidth(filterMinimumWidth(*filter));
        // Every keystroke reaches the model. The identifiers stay the same, so the refresh that
        // follows leaves this field and its cursor alone.
        connect(filter, &QLineEdit::textEdited, this, [model, id](const QString& text) {
            if (model) model->setFilter(id, text);
        });
        add(filter, RuleLineLayout::Role::stretch);
    } else {
        if (QLabel* icon = iconLabel(row, line)) add(icon, RuleLineLayout::Role::body);
        auto* titles = new QWidget(line);
        titles->setObjectName(QStringLiteral("titles"));
        auto* titleLines = new QVBoxLayout(titles);
        titleLines->setContentsMargins(0, 1, 0, 0);
        titleLines->setSpacing(1);
        auto* title = new ElidedLabel(row.displayTitle(), Qt::ElideMiddle, titles);
        title->setObjectName(QStringLiteral("title"));
        titleLines->addWidget(title);
        if (!row.subtitle.isEmpty()) {
            // Shortened at its start; shown whole as the tool tip.
            auto* subtitle = new ElidedLabel(row.subtitle, Qt::ElideLeft, titles);
            subtitle->setObjectName(QStringLiteral("subtitle"));
            QFont font = subtitle->font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            subtitle->setFont(font);
            subtitle->setForegroundRole(QPalette::PlaceholderText);
            subtitle->setToolTip(row.subtitle);
            // The name sets the block's width; the place under it is as wide as that.
            subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            titleLines->addWidget(subtitle);
        }
        // The name is shown whole: the controls after it go onto a further line first, and it is
        // shortened only where a line of its own cannot hold it. It takes what its line leaves.
        titles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        add(titles, RuleLineLayout::Role::body);
        if (row.kind == QLatin1String("script")) {
            // Installed is tested first, then downloading. A script that is not installed, is
            // downloading and cannot be fetched reads "Getting…" on a disabled button; one that
            // can be fetched and is not downloading reads "Get" and is enabled.
            const QString text = row.scriptInstalled ? QStringLiteral("Open")
                                 : row.scriptDownloading ? QStringLiteral("Getting…")
                                                         : QStringLiteral("Get");
            auto* button = new QPushButton(text, line);
            button->setObjectName(QStringLiteral("scriptButton"));
            button->setEnabled(row.scriptInstalled || row.scriptCanDownload);
            button->setToolTip(row.scriptInstalled ? QStringLiteral("Open this script in its default editor.")
                                                   : QStringLiteral("Download and install this script."));
            // Goes past the model, as opening a script edits nothing in the row. handler() is null
            // once its owner is gone, so it is asked for at the click and not kept.
            connect(button, &QPushButton::clicked, this, [model, id] {
                if (model && model->handler()) model->handler()->openRuleScript(id);
            });
            add(button, RuleLineLayout::Role::body);
        }
        // Both kinds store the same two values and differ only in wording. A kind that is neither
        // goes from its name straight to the action.
        if (app || row.kind == QLatin1String("script")) {
            const bool script = row.kind == QLatin1String("script");
            auto* condition = smallPopup(
                line,
                {{script ? QStringLiteral("is true") : QStringLiteral("is"), QStringLiteral("conditionIs")},
                 {script ? QStringLiteral("is false") : QStringLiteral("isn’t"), QStringLiteral("conditionIsNot")}},
                row.condition);
            condition->setObjectName(QStringLiteral("conditionMenu"));
            connect(condition, &QComboBox::activated, this, [model, id, condition](int index) {
                if (model) model->setCondition(id, condition->itemData(index).toString());
            });
            add(condition, RuleLineLayout::Role::body);
        }
        if (app) {
            auto* state = smallPopup(line, {{QStringLiteral("open"), QStringLiteral("open")},
                                            {QStringLiteral("frontmost"), QStringLiteral("front")}},
                                     row.state);
            state->setObjectName(QStringLiteral("stateMenu"));
            connect(state, &QComboBox::activated, this, [model, id, state](int index) {
                if (model) model->setState(id, state->itemData(index).toString());
            });
            add(state, RuleLineLayout::Role::body);
        }
    }
    QList<std::pair<QString, QVariant>> actions;
    // An option without a value passes an invalid QVariant, which smallPopup turns into a
    // separator.
    for (const DeferOption& option : model_->deferOptions())
        actions.append({option.label, option.value ? QVariant(*option.value) : QVariant()});
    auto* action = smallPopup(line, actions, QVariant(row.action));
    action->setObjectName(QStringLiteral("actionMenu"));
    connect(action, &QComboBox::activated, this, [model, id, action](int index) {
        if (model) model->setAction(id, action->itemData(index).toLongLong());
    });
    add(action, RuleLineLayout::Role::body);

    auto* remove = new QToolButton(line);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setAutoRaise(true);
    remove->setIcon(zarvo_symbolImage(QStringLiteral("minus.circle")));
    remove->setToolTip(QStringLiteral("Remove this rule."));
    connect(remove, &QToolButton::clicked, this, [model, id] {
        if (model) model->removeRow(id);
    });
    // Left out of the group, like the checkbox, so both stay at full strength while the rule is
    // off.
    add(remove, RuleLineLayout::Role::trailing, false);
    return line;
}

// The view returned has no parent, so the caller must give it one or delete it; the model goes
// with the view. The handler is reached only while handlerOwner lives, so the owner must not
// outlive the handler, and with a null owner handler() gives null from the start.
QWidget* RulesListBridge::makeHostingView(const QList<QVariantMap>& rows, const QList<QVariantMap>& calendarItems,
                                          RulesListActionHandling* handler, QObject* handlerOwner) {
    QList<RulesRow> typed;
    for (const QVariantMap& row : rows) typed.append(RulesRow::fromDictionary(row));
    return new RulesView(new RulesModel(typed, calendarItems, handler, handlerOwner));
}

}  // namespace lumivex
