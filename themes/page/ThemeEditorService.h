#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QWidget;

namespace lumivex {

class Break;

// What the Themes page asks of the theme editor. Main thread only.
class ThemeEditorService {
public:
    virtual ~ThemeEditorService() = default;

    // Writes a new local theme package ("New Theme", made unique) and answers its name; none after
    // a failure (which the editor has signalled already).
    virtual std::optional<QString> createNewTheme() = 0;
    // Shows the editor on the named theme as a sheet on the window; the fallback is the theme it
    // opens when it cannot open the named one.
    virtual void presentEditorForThemeNamed(const QString& name, const QString& fallbackThemeName, QWidget* window) = 0;
    // Copies the theme's package under a new name and answers that name; none when there is no
    // such package or the copy failed.
    virtual std::optional<QString> duplicateThemeNamed(const QString& name) = 0;
    // The break the preview the editor asked for runs as (its phase follows the break window), or
    // none when no preview was started.
    virtual void followPreview(const std::shared_ptr<Break>& preview) { Q_UNUSED(preview); }
};

}  // namespace lumivex
