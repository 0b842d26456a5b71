#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QToolButton;

namespace lumivex {

class SettingsHighlighter;
class ThemesPageModel;

// The row under the theme list: how the selected display rotates its themes, its background
// colour with opacity, and the background effect. Reads the selected display; the first change
// adds the display to the break.
class ThemeBackgroundControls final : public QWidget {
    Q_OBJECT
public:
    explicit ThemeBackgroundControls(ThemesPageModel* model, QWidget* parent = nullptr);

    QComboBox* usagePicker() const { return usage_; }
    QToolButton* colorWell() const { return colorWell_; }
    QComboBox* effectPicker() const { return effect_; }
    QColor shownColor() const { return shownColor_; }
    // The well's dialog while it is open.
    QColorDialog* colorDialog() const { return dialog_; }
    void refresh();
    // The well's choice.
    void chooseColor(const QColor& color);

private:
    ThemesPageModel* model_;
    QComboBox* usage_ = nullptr;
    QToolButton* colorWell_ = nullptr;
    QComboBox* effect_ = nullptr;
    QColor shownColor_;
    QPointer<QColorDialog> dialog_;
};

// Holds the controls centred and never wider than itself, and points the rotation setting's
// highlight at them after every layout.
class ThemeBackgroundHost final : public QWidget {
    Q_OBJECT
public:
    static inline const QString highlightPath = QStringLiteral("break.selected.displays.rotation");

    ThemeBackgroundHost(ThemesPageModel* model, std::shared_ptr<SettingsHighlighter> highlighter,
                        QWidget* parent = nullptr);

    ThemeBackgroundControls* controls() const { return controls_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutControls();

    ThemeBackgroundControls* controls_;
    std::shared_ptr<SettingsHighlighter> highlighter_;
};

}  // namespace lumivex
