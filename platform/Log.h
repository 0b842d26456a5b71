#pragma once

#include <QString>

#include <functional>

namespace lumivex::log {

// Every program line goes to the system journal (syslog) and to stderr.
// The break helper sets its own prefix so its lines can be told apart in the journal.
void setPrefix(const QString& prefix);
QString prefix();

// One plain line, as the rest of the program writes it.
void line(const QString& text);
// A line of error severity: same channels, higher syslog priority.
void error(const QString& text);
// A line of debug priority, to the journal only: routine steps a person reading the terminal
// need not see, kept for whoever follows the program in the journal.
void debug(const QString& text);
// A structured dump of an error value to standard output (not the journal).
void dump(const QString& text);

// Test hook: every line (prefix included) and every dump is also handed to the sink while it is set.
enum class Channel { Line, Error, Dump, Debug };
using Sink = std::function<void(Channel, const QString&)>;
// Returns a token for removeSink.
int addSink(Sink sink);
void removeSink(int token);

}  // namespace lumivex::log
