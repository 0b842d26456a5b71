#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <optional>

namespace lumivex {

// What the rules list hands back to the pane: every edit, by the rule's identifier.
class RulesListActionHandling {
public:
    virtual ~RulesListActionHandling() = default;
    virtual void setRuleEnabled(const QString& identifier, bool isEnabled) = 0;
    virtual void setRuleState(const QString& identifier, const QString& state) = 0;
    virtual void setRuleCondition(const QString& identifier, const QString& condition) = 0;
    virtual void setRuleAction(const QString& identifier, qint64 value) = 0;
    virtual void setRuleCalendar(const QString& identifier, const QString& location) = 0;
    virtual void setRuleFilter(const QString& identifier, const QString& filter) = 0;
    virtual void deleteRule(const QString& identifier) = 0;
    virtual void openRuleScript(const QString& identifier) = 0;
};

// One rule as the list shows it; a missing or mistyped key of its dictionary takes the default.
struct RulesRow {
    QString identifier;
    QString title;
    QString subtitle;
    QString kind;
    bool isEnabled = true;
    QString condition = QStringLiteral("conditionIs");
    QString state = QStringLiteral("front");
    qint64 action = -1;
    QString location;
    QString filter;
    std::optional<QIcon> icon;
    std::optional<QString> symbolName;
    std::optional<QColor> symbolColor;
    bool scriptInstalled = true;
    bool scriptDownloading = false;
    bool scriptCanDownload = false;

    static RulesRow fromDictionary(const QVariantMap& dictionary);
    // The main text of a row that is not a calendar row.
    QString displayTitle() const;
};

struct DeferOption {
    QUuid id;
    QString label;
    // None: a separator.
    std::optional<qint64> value;
};

struct CalendarOption {
    QUuid id;
    QString title;
    QString identifier;
    std::optional<QIcon> image;
};

struct CalendarSection {
    QUuid id;
    std::optional<QString> title;
    QList<CalendarOption> options;
};

// The rows one list shows, its action choices and calendar sections. Each edit changes the row
// first (the list redraws) and then reaches the handler, while the handler's owner lives.
class RulesModel : public QObject {
    Q_OBJECT
public:
    RulesModel(const QList<RulesRow>& rows, const QList<QVariantMap>& calendarItems, RulesListActionHandling* handler,
               QObject* handlerOwner, QObject* parent = nullptr);

    const QList<RulesRow>& rows() const { return rows_; }
    const QList<DeferOption>& deferOptions() const { return deferOptions_; }
    const QList<CalendarSection>& calendarSections() const { return calendarSections_; }
    // The handler while its owner lives.
    RulesListActionHandling* handler() const { return handlerOwner_ ? handler_ : nullptr; }

    static QList<DeferOption> makeDeferOptions();
    static QList<CalendarSection> makeCalendarSections(const QList<QVariantMap>& calendarItems);

    void setEnabled(const QString& identifier, bool isEnabled);
    void setState(const QString& identifier, const QString& state);
    void setCondition(const QString& identifier, const QString& condition);
    void setAction(const QString& identifier, qint64 value);
    void setLocation(const QString& identifier, const QString& location);
    void setFilter(const QString& identifier, const QString& filter);
    void removeRow(const QString& identifier);

signals:
    void rowsChanged();

private:
    template <typename Change>
    void change(const QString& identifier, Change change);

    QList<RulesRow> rows_;
    QList<DeferOption> deferOptions_;
    QList<CalendarSection> calendarSections_;
    RulesListActionHandling* handler_;
    QPointer<QObject> handlerOwner_;
};

}  // namespace lumivex
