#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <vector>

#include <unistd.h>

// Stand-ins for logind's manager and the screen saver, to be registered on a private bus. The test
// makes them emit their signals; logind's sleep locks are pipes whose closing the fake sees.
class FakeLogind final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~FakeLogind() override {
        for (const int fd : readEnds_) ::close(fd);
    }
    int inhibits() const { return inhibits_; }
    int releasedLocks() const { return released_; }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode) {
        (void)who;
        (void)why;
        if (what != QStringLiteral("sleep") || mode != QStringLiteral("delay")) return {};
        int ends[2];
        if (::pipe(ends) != 0) return {};
        ++inhibits_;
        readEnds_.push_back(ends[0]);
        auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            char byte;
            if (::read(static_cast<int>(notifier->socket()), &byte, 1) <= 0) {
                ++released_;
                notifier->setEnabled(false);
            }
        });
        QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);  // the descriptor object holds its own copy
        return lock;
    }

signals:
    void PrepareForSleep(bool start);

private:
    int inhibits_ = 0;
    int released_ = 0;
    std::vector<int> readEnds_;
};

class FakeScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public slots:
    bool GetActive() { return active_; }

signals:
    void ActiveChanged(bool active);

public:
    void setActive(bool active) {
        active_ = active;
        emit ActiveChanged(active);
    }

private:
    bool active_ = false;
};
