#include "rules/widgets/RulesView.h"

#include "core/widgets/SymbolIcons.h"
#include "core/widgets/ImageHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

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
    popup->setCurrentIndex(popup->findData(selected));
    return popup;
}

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

}  // namespace

RulesView::RulesView(RulesModel* model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName(QStringLiteral("rulesView"));
    setWidgetResizable(true);
    setMinimumHeight(minimumListHeight);
    setFrameShape(QFrame::StyledPanel);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(3, 0, 3, 0);
    rows_->setSpacing(0);
    setWidget(list_);
    if (model_) {
        model_->setParent(this);
        connect(model_, &RulesModel::rowsChanged, this, &RulesView::refresh, Qt::QueuedConnection);
    }
    rebuild();
}

QWidget* RulesView::rowWidget(const QString& identifier) const {
    for (QWidget* child : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->property("ruleIdentifier").toString() == identifier) return child;
    return nullptr;
}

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
        auto* group = line ? line->findChild<QWidget*>(QStringLiteral("ruleGroup")) : nullptr;
        if (auto* effect = group ? qobject_cast<QGraphicsOpacityEffect*>(group->graphicsEffect()) : nullptr)
            effect->setOpacity(row.isEnabled ? 1.0 : 0.7);
    }
}

void RulesView::rebuild() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (model_)
        for (const RulesRow& row : model_->rows()) rows_->addWidget(makeRow(row));
    rows_->addStretch(1);
}

QWidget* RulesView::makeRow(const RulesRow& row) {
    auto* line = new QWidget(list_);
    line->setProperty("ruleIdentifier", row.identifier);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(3);
    const Qt::Alignment align = row.kind == QLatin1String("app") ? Qt::AlignTop : Qt::AlignVCenter;
    const QString id = row.identifier;
    QPointer<RulesModel> model = model_;

    auto* enabled = new QCheckBox(line);
    enabled->setObjectName(QStringLiteral("enabled"));
    enabled->setChecked(row.isEnabled);
    connect(enabled, &QCheckBox::toggled, this, [model, id](bool on) {
        if (model) model->setEnabled(id, on);
    });
    layout->addWidget(enabled, 0, align);

    // The rule itself, dimmed while the rule is off; its controls still work.
    auto* group = new QWidget(line);
    group->setObjectName(QStringLiteral("ruleGroup"));
    auto* opacity = new QGraphicsOpacityEffect(group);
    opacity->setOpacity(row.isEnabled ? 1.0 : 0.7);
    group->setGraphicsEffect(opacity);
    auto* parts = new QHBoxLayout(group);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(3);
    auto* ifLabel = new QLabel(QStringLiteral("If"), group);
    ifLabel->setContentsMargins(5, 0, 5, 0);
    parts->addWidget(ifLabel, 0, align);

    if (row.kind == QLatin1String("calendar")) {
        auto* calendars = new QComboBox(group);
        calendars->setObjectName(QStringLiteral("calendarMenu"));
        calendars->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* items = qobject_cast<QStandardItemModel*>(calendars->model());
        for (const CalendarSection& section : model_->calendarSections()) {
            if (section.title) {
                calendars->addItem(*section.title);
                if (items) items->item(calendars->count() - 1)->setEnabled(false);
            }
            for (const CalendarOption& option : section.options)
                calendars->addItem(option.image.value_or(QIcon()), option.title, option.identifier);
        }
        calendars->setCurrentIndex(row.location.isEmpty() ? -1 : calendars->findData(row.location));
        connect(calendars, &QComboBox::activated, this, [model, id, calendars](int index) {
            const QVariant value = calendars->itemData(index);
            if (model && value.typeId() == QMetaType::QString) model->setLocation(id, value.toString());
        });
        parts->addWidget(calendars);
        auto* match = smallPopup(group, {{QStringLiteral("contains"), QStringLiteral("conditionIs")},
                                         {QStringLiteral("doesn't contain"), QStringLiteral("conditionIsNot")}},
                                 row.condition);
        match->setObjectName(QStringLiteral("matchMenu"));
        connect(match, &QComboBox::activated, this, [model, id, match](int index) {
            if (model) model->setCondition(id, match->itemData(index).toString());
        });
        parts->addWidget(match);
        auto* filter = new QLineEdit(row.filter, group);
        filter->setObjectName(QStringLiteral("filter"));
        filter->setPlaceholderText(QStringLiteral("any event"));
        filter->setMinimumWidth(10);
        connect(filter, &QLineEdit::textEdited, this, [model, id](const QString& text) {
            if (model) model->setFilter(id, text);
        });
        parts->addWidget(filter, 1);
    } else {
        if (QLabel* icon = iconLabel(row, group)) parts->addWidget(icon, 0, align);
        auto* titles = new QWidget(group);
        auto* titleLines = new QVBoxLayout(titles);
        titleLines->setContentsMargins(0, 1, 0, 0);
        titleLines->setSpacing(1);
        auto* title = new QLabel(row.displayTitle(), titles);
        title->setObjectName(QStringLiteral("title"));
        titleLines->addWidget(title);
        if (!row.subtitle.isEmpty()) {
            auto* subtitle = new QLabel(titles);
            subtitle->setObjectName(QStringLiteral("subtitle"));
            QFont font = subtitle->font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            subtitle->setFont(font);
            subtitle->setForegroundRole(QPalette::PlaceholderText);
            // Shortened at its start; shown whole as the tool tip.
            subtitle->setText(subtitle->fontMetrics().elidedText(row.subtitle, Qt::ElideLeft, 260));
            subtitle->setToolTip(row.subtitle);
            titleLines->addWidget(subtitle);
        }
        parts->addWidget(titles, 1, align);
        if (row.kind == QLatin1String("script")) {
            const QString text = row.scriptInstalled ? QStringLiteral("Open")
                                 : row.scriptDownloading ? QStringLiteral("Getting…")
                                                         : QStringLiteral("Get");
            auto* button = new QPushButton(text, group);
            button->setObjectName(QStringLiteral("scriptButton"));
            button->setEnabled(row.scriptInstalled || row.scriptCanDownload);
            button->setToolTip(row.scriptInstalled ? QStringLiteral("Open this script in its default editor.")
                                                   : QStringLiteral("Download and install this script."));
            connect(button, &QPushButton::clicked, this, [model, id] {
                if (model && model->handler()) model->handler()->openRuleScript(id);
            });
            parts->addWidget(button, 0, align);
        }
        if (row.kind == QLatin1String("app") || row.kind == QLatin1String("script")) {
            const bool script = row.kind == QLatin1String("script");
            auto* condition = smallPopup(
                group,
                {{script ? QStringLiteral("is true") : QStringLiteral("is"), QStringLiteral("conditionIs")},
                 {script ? QStringLiteral("is false") : QStringLiteral("isn’t"), QStringLiteral("conditionIsNot")}},
                row.condition);
            condition->setObjectName(QStringLiteral("conditionMenu"));
            connect(condition, &QComboBox::activated, this, [model, id, condition](int index) {
                if (model) model->setCondition(id, condition->itemData(index).toString());
            });
            parts->addWidget(condition, 0, align);
        }
        if (row.kind == QLatin1String("app")) {
            auto* state = smallPopup(group, {{QStringLiteral("open"), QStringLiteral("open")},
                                             {QStringLiteral("frontmost"), QStringLiteral("front")}},
                                     row.state);
            state->setObjectName(QStringLiteral("stateMenu"));
            connect(state, &QComboBox::activated, this, [model, id, state](int index) {
                if (model) model->setState(id, state->itemData(index).toString());
            });
            parts->addWidget(state, 0, align);
        }
    }
    QList<std::pair<QString, QVariant>> actions;
    for (const DeferOption& option : model_->deferOptions())
        actions.append({option.label, option.value ? QVariant(*option.value) : QVariant()});
    auto* action = smallPopup(group, actions, QVariant(row.action));
    action->setObjectName(QStringLiteral("actionMenu"));
    connect(action, &QComboBox::activated, this, [model, id, action](int index) {
        if (model) model->setAction(id, action->itemData(index).toLongLong());
    });
    parts->addWidget(action, 0, align);
    layout->addWidget(group, 1);

    auto* remove = new QToolButton(line);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setAutoRaise(true);
    remove->setIcon(zarvo_symbolImage(QStringLiteral("minus.circle")));
    remove->setToolTip(QStringLiteral("Remove this rule."));
    layout->addSpacing(10);
    connect(remove, &QToolButton::clicked, this, [model, id] {
        if (model) model->removeRow(id);
    });
    layout->addWidget(remove, 0, align);
    return line;
}

QWidget* RulesListBridge::makeHostingView(const QList<QVariantMap>& rows, const QList<QVariantMap>& calendarItems,
                                          RulesListActionHandling* handler, QObject* handlerOwner) {
    QList<RulesRow> typed;
    for (const QVariantMap& row : rows) typed.append(RulesRow::fromDictionary(row));
    return new RulesView(new RulesModel(typed, calendarItems, handler, handlerOwner));
}

}  // namespace lumivex
