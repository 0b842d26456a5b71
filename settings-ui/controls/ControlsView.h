#pragma once

#include "model/break/FieldBounds.h"

#include <QHash>

#include <functional>
#include <memory>

#include <QList>
#include <QPointer>
#include <QScrollArea>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lumivex {

class ControlsPageModel;
class FormRowsLayout;
class IntervalPickerField;
class LocaleNumberField;
class SettingsHighlighter;

// The Controls page: labelled rows in a scroll area (labels left, controls right; labels above
// their controls and controls wrapped onto further lines in a narrow pane, which never scrolls
// sideways). Rows of More Options are shown and hidden, never rebuilt; every control is found by
// its object name.
class ControlsView final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int pagePadding = 20;

    ControlsView(ControlsPageModel* model, std::shared_ptr<SettingsHighlighter> highlighter, QWidget* parent = nullptr);

    // Puts the model's values into the controls.
    void apply();
    // The slot for the end-early interval picker (row 8).
    QWidget* endEarlyPickerSlot() const { return endEarlySlot_; }
    IntervalPickerField* endEarlyPicker() const { return endEarlyPicker_; }
    // Registers the highlight targets of every path (union of each path's widgets that can be seen).
    void registerTargets();

private:
    // `unit` names what the number counts, in the range its help tag gives.
    LocaleNumberField* numberField(const QString& name, Bound bound, const QString& help, const QString& unit,
                                   std::function<void(qint64)> store);
    QWidget* fieldWithSuffix(LocaleNumberField* field, const QString& suffix);
    QCheckBox* checkBox(const QString& name, const QString& title, const QString& help, std::function<void(bool)> store);
    void addRow(const QString& label, QWidget* content, bool more, const QStringList& paths = {});
    void anchor(QWidget* widget, const QString& path);

    ControlsPageModel* model_;
    std::shared_ptr<SettingsHighlighter> highlighter_;
    QWidget* content_ = nullptr;
    FormRowsLayout* form_ = nullptr;
    QList<QWidget*> moreWidgets_;
    QHash<QString, QList<QPointer<QWidget>>> anchors_;
    QPushButton* moreButton_ = nullptr;
    QWidget* endEarlySlot_ = nullptr;
    IntervalPickerField* endEarlyPicker_ = nullptr;
    bool applying_ = false;
};

}  // namespace lumivex
