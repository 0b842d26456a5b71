#pragma once

#include "platform/desktop/IcsEventStore.h"

#include <QStringList>

#include <memory>

namespace lumivex {

// Hands out a store over the calendar files and reads them again only when one was added, removed
// or changed, so callers that want an up-to-date view on every scan do not parse every time.
class IcsEventStoreCache {
public:
    explicit IcsEventStoreCache(QStringList paths) : paths_(std::move(paths)) {}

    std::shared_ptr<IcsEventStore> current();
    const QStringList& paths() const { return paths_; }
    // A new choice of files: the next current() reads them.
    void setPaths(QStringList paths) {
        paths_ = std::move(paths);
        store_.reset();
    }

private:
    QStringList signature() const;

    QStringList paths_;
    QStringList lastSignature_;
    std::shared_ptr<IcsEventStore> store_;
};

}  // namespace lumivex
