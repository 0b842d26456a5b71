#include "themes/web/PageLoads.h"

namespace lumivex {

quint64 PageLoads::begin() {
    pending_ = true;
    return ++current_;
}

void PageLoads::refuse(const QUrl& url) {
    for (const Refusal& refusal : refusals_)
        if (refusal.url == url && refusal.load == current_) return;
    if (refusals_.size() >= mostRefusals) refusals_.removeFirst();
    refusals_.append({url, current_});
}

bool PageLoads::isRefusal(const QUrl& url) const {
    for (const Refusal& refusal : refusals_)
        if (refusal.url == url) return true;
    return false;
}

std::optional<quint64> PageLoads::takeRefusal(const QUrl& url) {
    // The engine tells of refusals in the order they happened.
    for (qsizetype i = 0; i < refusals_.size(); ++i) {
        if (refusals_.at(i).url != url) continue;
        const quint64 load = refusals_.at(i).load;
        refusals_.removeAt(i);
        return load;
    }
    return std::nullopt;
}

}  // namespace lumivex
