/*
 * Gives page tests a theme library and a theme editor that do no real work, so a test needs no
 * store, download or editor window. Queries are answered from public fields, while operations
 * append a short text to the object's own calls list, which a test compares in order. Writing a
 * field changes the next answer at once, but listeners hear of it only through setThemes() or
 * announce(). The builder at the end makes the themes that fill the list.
 */
#pragma once

#include "themes/page/ThemeEditorService.h"
#include "themes/page/ThemesPageLibrary.h"

#include <QSet>
#include <QStringList>

namespace lumivex::testkit {

// A theme library whose list and state the test sets, recording the operations asked of it.
class FakeThemesLibrary final : public ThemesPageLibrary {
    Q_OBJECT
public:
    QList<LibraryTheme> themes() const override { return list; }
    bool isLoading() const override { return loading; }
    bool isTestingMode() const override { return testing; }
    std::optional<QString> errorMessage() const override { return error; }
    bool isDownloading(const QString& themeID) const override { return downloading.contains(themeID); }
    bool hasStore() const override { return store; }
    // The operations leave the list and the state fields alone: after an install the theme is
    // still not installed, unless the test sets it so.
    void prepare() override { calls.append(QStringLiteral("prepare")); }
    void reloadWithForce(bool force) override {
        calls.append(force ? QStringLiteral("reload force") : QStringLiteral("reload"));
    }
    void installTheme(const LibraryTheme& theme) override { calls.append(QStringLiteral("install ") + theme.name); }
    void toggleHidden(const LibraryTheme& theme) override { calls.append(QStringLiteral("toggleHidden ") + theme.name); }
    void uninstallTheme(const LibraryTheme& theme) override { calls.append(QStringLiteral("uninstall ") + theme.name); }

    void setThemes(QList<LibraryTheme> themes) {
        // The list is replaced before the signal, so a slot that calls themes() during the emit
        // reads the new one.
        list = std::move(themes);
        emit themesChanged();
    }
    // After changing the state fields.
    void announce() { emit stateChanged(); }

    QList<LibraryTheme> list;
    bool loading = false;
    bool testing = false;
    std::optional<QString> error;
    QSet<QString> downloading;
    // On by default so that a confirmed removal reaches the library; a test turns it off to see
    // the alert merely close.
    bool store = true;
    QStringList calls;
};

// A theme editor that answers with the names the test gives and records its calls.
class RecordingThemeEditor final : public ThemeEditorService {
public:
    std::optional<QString> createNewTheme() override {
        calls.append(QStringLiteral("createNewTheme"));
        return newThemeName;
    }
    void presentEditorForThemeNamed(const QString& name, const QString& fallback, QWidget* window) override {
        // All texts go into one arg() call, so a theme name that contains %1 stays as it is. A
        // null window adds " no window", which means that a recorded text without it also proves a
        // window was passed.
        calls.append(QStringLiteral("present %1 fallback %2%3").arg(name, fallback, window ? QString() : QStringLiteral(" no window")));
    }
    std::optional<QString> duplicateThemeNamed(const QString& name) override {
        calls.append(QStringLiteral("duplicate ") + name);
        return duplicateName;
    }

    // Unset means the editor made no theme, and the page then presents nothing.
    std::optional<QString> newThemeName;
    std::optional<QString> duplicateName;
    QStringList calls;
};

// A library theme: installed or a catalog placeholder, with the given state.
inline LibraryTheme libraryTheme(const QString& name, bool installed = true, bool catalog = false,
                                 bool hidden = false, bool retired = false) {
    LibraryTheme theme;
    theme.name = name;
    theme.info.name = name;
    theme.state.installed = installed;
    theme.state.hidden = hidden;
    if (catalog) {
        CatalogTheme entry;
        // Tests look rows up by these ids: a catalog "Lake" becomes "lake", while a custom
        // "Forest" becomes "custom:Forest" with its case kept.
        entry.id = name.toLower();
        entry.name = name;
        // Without a catalog entry there is nowhere to keep this, so retired has no effect on a
        // custom theme.
        entry.retired = retired;
        theme.catalogEntry = entry;
        theme.id = entry.id;
    } else {
        theme.id = QStringLiteral("custom:") + name;
    }
    return theme;
}

}  // namespace lumivex::testkit
