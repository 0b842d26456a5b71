#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace lumivex {

// The failure of a break action, a script install or a catalog fetch: a domain, a code and the
// text shown to the user.
struct ActionError {
    static inline const QString actionDomain = QStringLiteral("LumivexAction");
    static inline const QString shortcutDomain = QStringLiteral("LumivexShortcut");
    // Catalog and install failures whose description is the user's message.
    static inline const QString scriptsDomain = QStringLiteral("ScriptsError");
    // Network failures: code badURL or badServerResponse, or the loader's own failure.
    static inline const QString urlDomain = QStringLiteral("URLError");
    static constexpr qint64 badURL = -1000;
    static constexpr qint64 badServerResponse = -1011;
    static constexpr qint64 cancelled = -999;
    static constexpr qint64 loadingFailed = -1;

    QString domain;
    qint64 code = 0;
    QString description;

    static ActionError action(qint64 code, QString description) { return {actionDomain, code, std::move(description)}; }
    static ActionError shortcut(qint64 code, QString description) {
        return {shortcutDomain, code, std::move(description)};
    }
    static ActionError scripts(QString message) { return {scriptsDomain, 0, std::move(message)}; }
    static ActionError url(qint64 code, QString description = {}) { return {urlDomain, code, std::move(description)}; }

    // Error texts of this program.
    static ActionError scriptNotInstalled() {
        return action(1, QStringLiteral("The script is not installed. Install it in Actions, then try again."));
    }
    static ActionError scriptCannotOpen() { return action(2, QStringLiteral("Unable to open this script.")); }

    bool operator==(const ActionError&) const = default;
};

// Called once with nullopt for success or the failure.
using ActionCompletion = std::function<void(std::optional<ActionError>)>;

}  // namespace lumivex
