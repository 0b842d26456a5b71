#pragma once

#include "actions/ScriptsCatalog.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumivex {

class ScriptsManager;

// What the script browser lists and selects, decided in one place without widgets.
struct ScriptBrowserListing {
    struct Input {
        QStringList catalogFilenames;
        QStringList installedFilenames;
        std::optional<QString> initialFilename;
        QString query;
        std::optional<QString> selectedFilename;
        std::function<QString(const QString& filename)> displayName;
        // The texts a query is looked for in (display name, description, author, ...).
        std::function<QString(const QString& filename)> searchText;
    };

    QStringList filenames;
    std::optional<QString> selectedFilename;
    int selectedRow = -1;

    // The union of the three sources, each name once, kept when it holds the trimmed query (case
    // and accents ignored; an empty query keeps all), in the file manager's order of the display
    // names (equal ones by file name, so the order never varies). The selection stays on its name
    // while listed, else moves to the first row, else there is none.
    static ScriptBrowserListing make(const Input& input);

    // The display name, then the catalog entry's description, author, requirements and setup,
    // one a line, those that are absent left out.
    static QString searchText(const ScriptsManager& manager, const QString& filename);
};

// The details of the selected script as paragraphs, and the state of the browser's buttons.
struct ScriptBrowserDetails {
    enum class Style { title, regular, secondary, bold };
    struct Paragraph {
        QString text;
        Style style = Style::regular;
        bool operator==(const Paragraph&) const = default;
    };

    QList<Paragraph> paragraphs;
    // The add button's title (none: keep the one it has) and whether it and the rest are enabled.
    std::optional<QString> buttonTitle;
    bool buttonEnabled = false;
    bool controlsEnabled = true;

    static inline const QString noMatchText = QStringLiteral("No scripts match your search.");

    // `script` is the catalog entry of the selected name, when it has one; `nothingListed` is what
    // the details say when no name is selected.
    static ScriptBrowserDetails make(const std::optional<QString>& selected, const QString& displayName,
                                     const std::optional<DownloadableScript>& script, bool installed,
                                     bool canDownload, bool installing, const QString& nothingListed = noMatchText);

    // Why nothing is listed: with no search typed, an empty catalog and a failed fetch, the fetch's
    // failure in a user's words; otherwise that nothing matches the search.
    static QString nothingListedText(ScriptCatalogKind kind, const QString& query, bool catalogHasScripts,
                                     const std::optional<QString>& catalogFailure);
};

}  // namespace lumivex
