#pragma once

#include <QIcon>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumivex {

class BreakBridge;

// One row of the sidebar, read from its dictionary: a missing key or a value of another kind
// gives the default.
struct SidebarContentRow {
    QString id;
    QString title;
    QString group;
    bool isHeading = false;
    bool isBreak = false;
    std::optional<QIcon> icon;
    QString iconHelp;
    QString shortcut;
    QString next;
    std::shared_ptr<BreakBridge> manualBreak;
    QString last;
    QString status;
    qint64 badge = 0;

    static SidebarContentRow fromDictionary(const QVariantMap& dictionary);
    // Same values (icons by their cache key).
    bool operator==(const SidebarContentRow& other) const;
};

}  // namespace lumivex

Q_DECLARE_METATYPE(std::shared_ptr<lumivex::BreakBridge>)
