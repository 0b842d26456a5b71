#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace lumivex {

// The speech-dispatcher server that the speechd engine talks to, found where libspeechd finds it.
// A server that died leaves the engine's connection broken, and libspeechd crashes on the next
// setting sent over it: the engine is checked against the server before each use.
class SpeechServer {
public:
    // One server's socket file: a server started again binds a new file, made at another time.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 changedNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };

    // The socket libspeechd connects to: $SPEECHD_ADDRESS when it names a unix socket, else
    // speech-dispatcher/speechd.sock in the runtime folder (the cache folder without one). Empty for
    // a server on the network, which cannot be checked this way.
    static QString socketPath();

    // Which server listens on the socket now: its file's identity, while a connection to it is
    // accepted. None when no server listens there (no file, or one left by a server that was killed).
    static std::optional<Identity> listening(const QString& socketPath);

    // Starts a server for the socket as libspeechd would ("speech-dispatcher --spawn", which declines
    // when the user turned that off), without forking this process: posix_spawn runs the starter in
    // this process's memory, where a fork would copy the page tables of the whole program while its
    // other threads wait for it. True once a server listens there. A loaded machine takes tens of
    // seconds to bring one up, so there is no fixed limit: it waits while `keepWaiting` answers true
    // (asked every few milliseconds), and a starter still running then is ended. Blocks: not for the
    // main thread.
    static bool start(const QString& socketPath, const std::function<bool()>& keepWaiting);

    // The language tag the server gives each voice of its default output module, by name
    // ("English (Caribbean)" -> "en-029"), asked over a connection of our own. Qt files voices under
    // the locales it can read, and reads "en-029" as "en-US": the tags tell an American voice from
    // a Caribbean one. Empty when no server answers within half a minute.
    static QHash<QString, QString> voiceLanguages(const QString& socketPath);
};

}  // namespace lumivex
