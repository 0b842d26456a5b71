/*
 * Sends each text to its outputs and then to the registered sinks. The four public calls differ
 * only in the channel they pass to deliver(), which picks the prefix, priority and streams from
 * it. The prefix, the sinks and the opened flag share one mutex, held only while they are read or
 * changed, not during output.
 */
#include "platform/Log.h"

#include <QByteArray>

#include <cstdio>
#include <map>
#include <mutex>
#include <syslog.h>

namespace lumivex::log {
namespace {

struct State {
    std::mutex mutex;
    QString prefix;
    std::map<int, Sink> sinks;
    int nextToken = 1;
    bool opened = false;
};

State& state() {
    static State s;
    return s;
}

void deliver(Channel channel, const QString& text) {
    State& s = state();
    std::map<int, Sink> sinks;
    QString full;
    {
        const std::scoped_lock lock(s.mutex);
        // A dump goes out as it is, so its text on standard output carries no prefix.
        full = channel == Channel::Dump ? text : s.prefix + text;
        // openlog() waits for the first line bound for the journal, and the flag keeps it to one
        // call.
        if (channel != Channel::Dump && !s.opened) {
            ::openlog("lumivex", LOG_PID, LOG_USER);
            s.opened = true;
        }
        sinks = s.sinks;
    }
    const QByteArray bytes = full.toUtf8();
    if (channel == Channel::Dump) {
        std::fprintf(stdout, "%s\n", bytes.constData());
        std::fflush(stdout);
    } else {
        const int priority = channel == Channel::Error ? LOG_ERR : channel == Channel::Debug ? LOG_DEBUG : LOG_NOTICE;
        ::syslog(priority, "%s", bytes.constData());
        if (channel != Channel::Debug) std::fprintf(stderr, "%s\n", bytes.constData());
    }
    // Sinks run outside the lock so they may log themselves.
    for (auto& [token, sink] : sinks) sink(channel, full);
}

}  // namespace

void setPrefix(const QString& prefix) {
    const std::scoped_lock lock(state().mutex);
    state().prefix = prefix;
}

QString prefix() {
    const std::scoped_lock lock(state().mutex);
    return state().prefix;
}

void line(const QString& text) { deliver(Channel::Line, text); }
void error(const QString& text) { deliver(Channel::Error, text); }
void dump(const QString& text) { deliver(Channel::Dump, text); }
void debug(const QString& text) { deliver(Channel::Debug, text); }

int addSink(Sink sink) {
    State& s = state();
    const std::scoped_lock lock(s.mutex);
    // Tokens count up from 1 and are not reused, so removing a token twice does nothing the second
    // time.
    const int token = s.nextToken++;
    s.sinks.emplace(token, std::move(sink));
    return token;
}

void removeSink(int token) {
    State& s = state();
    const std::scoped_lock lock(s.mutex);
    s.sinks.erase(token);
}

}  // namespace lumivex::log
