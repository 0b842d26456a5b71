/*
 * Works out what the script browser shows without touching a widget: which names are listed, in
 * what order and with which one selected, and which texts and button states describe that script.
 * The listing asks for display names and search texts through functions in its input, while the
 * details get their facts as plain arguments. The selected filename from the first step is the one
 * the second step describes.
 */
#include "actions/widgets/ScriptBrowserListing.h"

#include "actions/ScriptsManager.h"
#include "core/FinderOrder.h"
#include "core/StringHelpers.h"
#include "platform/LogWording.h"

#include <QSet>

#include <algorithm>

namespace lumivex {

// The initial filename is added last, so it is listed even when neither the catalog nor the
// installed names contain it. The search can still hide it.
ScriptBrowserListing ScriptBrowserListing::make(const Input& input) {
    QStringList names;
    QSet<QString> seen;
    const auto add = [&](const QString& name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    };
    for (const QString& name : input.catalogFilenames) add(name);
    for (const QString& name : input.installedFilenames) add(name);
    if (input.initialFilename) add(*input.initialFilename);

    const QString query = input.query.trimmed();
    ScriptBrowserListing result;
    QList<std::pair<QString, QString>> kept;
    for (const QString& name : names) {
        if (!query.isEmpty() && !zarvo_localizedStandardContains(input.searchText(name), query)) continue;
        kept.append({input.displayName(name), name});
    }
    const QCollator collator = zarvo_finderCollator();
    std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
        const int order = collator.compare(a.first, b.first);
        // Scripts with equal display names are ordered by filename, so they do not change places
        // between reloads when the catalog's order changes.
        return order != 0 ? order < 0 : a.second < b.second;
    });
    for (const auto& entry : kept) result.filenames << entry.second;

    // With A, B and C listed and C selected, the row is 2. If a search leaves only A and B, the
    // selection moves to A at row 0.
    if (input.selectedFilename && result.filenames.contains(*input.selectedFilename)) {
        result.selectedFilename = input.selectedFilename;
        result.selectedRow = int(result.filenames.indexOf(*input.selectedFilename));
    } else if (!result.filenames.isEmpty()) {
        result.selectedFilename = result.filenames.first();
        result.selectedRow = 0;
    }
    return result;
}

QString ScriptBrowserListing::searchText(const ScriptsManager& manager, const QString& filename) {
    QStringList parts{manager.displayNameForFilename(filename)};
    // A script the catalog does not know is searched by its display name alone. Line breaks keep
    // the end of one field from running into the next.
    if (const auto script = manager.catalogScript(filename))
        for (const auto& text : {script->description, script->author, script->requirements, script->setup})
            if (text) parts << *text;
    return parts.join(QLatin1Char('\n'));
}

ScriptBrowserDetails ScriptBrowserDetails::make(const std::optional<QString>& selected, const QString& displayName,
                                                const std::optional<DownloadableScript>& script, bool installed,
                                                bool canDownload, bool installing, const QString& nothingListed) {
    ScriptBrowserDetails details;
    details.controlsEnabled = !installing;
    if (!selected) {
        details.paragraphs = {{nothingListed, Style::secondary}};
        return details;
    }
    // Empty text counts as missing, so a heading such as "Requirements" does not appear with
    // nothing under it.
    const auto present = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    details.paragraphs << Paragraph{displayName, Style::title};
    if (script && present(script->author))
        details.paragraphs << Paragraph{QStringLiteral("By ") + *script->author, Style::secondary};
    QStringList dates;
    if (script && present(script->created)) dates << QStringLiteral("Created ") + *script->created;
    if (script && present(script->updated)) dates << QStringLiteral("Updated ") + *script->updated;
    if (!dates.isEmpty()) details.paragraphs << Paragraph{dates.join(QStringLiteral(" · ")), Style::secondary};
    details.paragraphs << Paragraph{script && present(script->description)
                                        ? *script->description
                                        : QStringLiteral("No description is available for this script."),
                                    Style::regular};
    if (script && present(script->requirements))
        details.paragraphs << Paragraph{QStringLiteral("Requirements"), Style::bold}
                           << Paragraph{*script->requirements, Style::regular};
    if (script && present(script->setup))
        details.paragraphs << Paragraph{QStringLiteral("Setup"), Style::bold} << Paragraph{*script->setup, Style::regular};
    details.paragraphs << Paragraph{installed ? QStringLiteral("Installed")
                                              : QStringLiteral("This script will be downloaded when you choose Get."),
                                    Style::secondary};
    // A running download outranks the installed state. An installed script can be added even if it
    // cannot be downloaded; one that is neither installed nor downloadable shows a disabled "Get".
    details.buttonTitle = installing ? QStringLiteral("Getting…") : installed ? QStringLiteral("Add") : QStringLiteral("Get");
    details.buttonEnabled = !installing && (installed || canDownload);
    return details;
}

QString ScriptBrowserDetails::nothingListedText(ScriptCatalogKind kind, const QString& query, bool catalogHasScripts,
                                                const std::optional<QString>& catalogFailure) {
    // Offline, the shipped catalog is all there is, and it may be empty: "no match" would blame a
    // search nobody typed.
    if (!query.trimmed().isEmpty() || catalogHasScripts || !catalogFailure) return noMatchText;
    // Both values go into one arg call, so a percent sign followed by a digit in the failure
    // reason is not taken for a placeholder.
    return QStringLiteral("The %1 catalog could not be loaded: %2.")
        .arg(kind == ScriptCatalogKind::rules ? QStringLiteral("rule scripts") : QStringLiteral("scripts"),
             log::networkFailureReason(*catalogFailure));
}

}  // namespace lumivex
