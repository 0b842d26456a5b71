/*
 * Answers edition, version and build by looking up the Info dictionary anew on each call, with a
 * fallback for missing entries.
 */
#include "app/Stats.h"

namespace lumivex {

const Stats& Stats::shared() {
    // Built on the first call; concurrent first callers wait until it is complete.
    static const Stats stats;
    return stats;
}

Stats::Edition Stats::edition() const {
    // A missing key becomes empty text, matches no name below and ends as appStore.
    const QString edition = info_.stringForKey(QStringLiteral("Edition")).value_or(QString());
    if (edition == QStringLiteral("direct")) return direct;
    if (edition == QStringLiteral("setapp")) return setapp;
    if (edition == QStringLiteral("ipad")) return iPad;
    return appStore;
}

QString Stats::version() const {
    return info_.stringForKey(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("?"));
}

QString Stats::build() const { return info_.stringForKey(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("?")); }

}  // namespace lumivex
