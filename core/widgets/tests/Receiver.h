#pragma once
// An object menu items and buttons can send their actions to in tests.

#include <QAction>
#include <QObject>
#include <QStringList>

namespace lumivex::testkit {

class Receiver : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    QObject* lastSender = nullptr;

public Q_SLOTS:
    void open(QAction* sender) {
        calls << QStringLiteral("open");
        lastSender = sender;
    }
    void close() { calls << QStringLiteral("close"); }
    void pick(QObject* sender) {
        calls << QStringLiteral("pick");
        lastSender = sender;
    }
};

}  // namespace lumivex::testkit
