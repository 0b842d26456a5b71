#pragma once

#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace lumivex {

// The machine's time zone, read once and kept. Asking Qt for the system zone, or converting to local
// time, looks at /etc/localtime on every call; the passes and the views format dates every second.
// The cache is read again only when TZ changes or when a file watch on the zone file and its folder
// reports a change (the file is usually replaced by a rename or a new link, hence the folder too).
// Until the watch is in place (it is made on the application's thread) every call reads afresh.
// Any thread may ask.
class SystemTimeZone {
public:
    using Reader = std::function<QTimeZone()>;

    // Watches `file` and reads the zone with `reader` (by default fileReader(file)); the program's
    // one watches /etc/localtime.
    explicit SystemTimeZone(QString file = QStringLiteral("/etc/localtime"), Reader reader = {});
    ~SystemTimeZone();
    SystemTimeZone(const SystemTimeZone&) = delete;
    SystemTimeZone& operator=(const SystemTimeZone&) = delete;

    QTimeZone zone() const;

    // The program's zone: what every calendar computation and local-time conversion uses.
    static QTimeZone current();

    // Makes `zone` the program's for its lifetime (a test's zone file in place of /etc/localtime),
    // then puts the one before it back. On the application's thread.
    class Use;

    // The zone TZ names, else the one `file` holds: through its link, the name under a "zoneinfo"
    // folder it leads to; for a regular file (copied in place of the link), the zone in `zoneinfo`
    // whose file has the same bytes. Qt's own system zone is not used for it: it keeps the first
    // name it found while the file is no link, whatever is written there later.
    static Reader fileReader(QString file, QString zoneinfo = QStringLiteral("/usr/share/zoneinfo"));

private:
    struct State;
    std::shared_ptr<State> state_;
};

class SystemTimeZone::Use {
public:
    explicit Use(const SystemTimeZone& zone);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    const SystemTimeZone* previous_;
};

}  // namespace lumivex
