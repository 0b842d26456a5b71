#pragma once

#include <QJsonValue>
#include <QStringList>

namespace lumivex {

// Key paths ("options.statusIcon", "actions[2].newKey") of the values a file held that a document
// read from it does not write back: keys it does not know (a newer version wrote them) and, when
// asked, values it changed (one that named no case took its default). Keys the file lacked and
// null values are not losses. Only paths, so no user data reaches the journal through them.
QStringList droppedKeyPaths(const QJsonValue& read, const QJsonValue& written, bool withChangedValues);

}  // namespace lumivex
