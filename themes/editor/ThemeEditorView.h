#pragma once

#include "themes/ThemeDraft.h"
#include "themes/editor/ThemeEditorController.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace lumivex {

// The editor form: the draft's fields as rows of a two-column form, the rows of its kind, a status
// line and the buttons Contribute…, Preview, Cancel and Save. It keeps the working copy of the draft;
// everything that touches files is a callback of the controller. The rows are built again when
// what they show changes shape (kind, random start, scale mode, the lists, the thumbnail).
class ThemeEditorView final : public QWidget {
    Q_OBJECT

public:
    ThemeEditorView(ThemeDraft draft, ThemeEditorCallbacks callbacks, QWidget* parent = nullptr);
    ~ThemeEditorView() override;

    const ThemeDraft& draft() const { return draft_; }
    const ThemeFeedback& feedback() const { return feedback_; }
    bool capturingThumbnail() const { return capturingThumbnail_; }
    int thumbnailRevision() const { return thumbnailRevision_; }
    // The texts of the label column, top to bottom (empty for a row without one).
    QStringList rowLabels() const;
    // The symbol and colour the status line shows.
    QString statusSymbol() const;
    QColor statusColor() const;

    // What the controls do, for the rows and for tests.
    void setKind(ThemeKind kind);
    void setForegroundColor(const QColor& color);
    void setFontName(const QString& family);
    void setSelectedPhotoItems(QList<std::shared_ptr<ThemePhotoItem>> items);
    void captureThumbnail();
    void showContributeConfirmation();
    // The break preview has gone and its start has been readable a while since: a status line that
    // still tells of that start goes back to the opening line.
    void previewStopped();
    // An answer to an action that came after the action returned (the mail program's start).
    void showLaterFeedback(const ThemeFeedback& feedback);
    QMessageBox* contributeConfirmation() const { return confirmation_.data(); }
    // Cancel as Escape and the window manager ask for it: when changes not on disk would be lost,
    // the user is asked first.
    void requestCancel();
    // The draft holds changes that no save, preview or other action has written to its package.
    bool hasUnsavedChanges() const;
    QMessageBox* discardQuestion() const { return discardQuestion_.data(); }

    static QString kindTitle(ThemeKind kind);
    static QString kindSymbol(ThemeKind kind);
    static QString kindHelp(ThemeKind kind);
    static QString roundedText(double value);
    static int imageListHeight(qsizetype count);
    static int textListHeight(qsizetype count);
    // Moves the entries at `offsets` before the entry that stood at `destination` (or to the end),
    // keeping their order; answers where they are now.
    static QList<int> moveEntries(QStringList& list, QList<int> offsets, int destination);

signals:
    void draftChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void setFeedback(const ThemeFeedback& feedback);
    void applyMutation(const ThemeDraftMutation& mutation);
    void addRow(const QString& label, QWidget* control);
    QWidget* lineEdit(const QString& placeholder, QString ThemeDraft::*field, const QString& objectName);
    QWidget* numberField(const QString& placeholder, double ThemeDraft::*field, const QString& objectName);
    QWidget* authorRow();
    QWidget* creditsRow();
    QWidget* thumbnailControls();
    QWidget* kindMenu();
    QWidget* rootDocumentControls();
    QWidget* youTubeVolumeRow();
    QWidget* imageOrderControls(bool withTransition);
    QWidget* imageScaleControls();
    QWidget* styleControls();
    QWidget* imageList();
    QWidget* textList();
    void runDocumentAction(const std::function<ThemeFeedback(const ThemeDraft&)>& action);
    // What the draft's package on disk holds as far as the user can change it.
    static QString writtenSignature(const ThemeDraft& draft);
    // An action that saves the draft first answered: unless it failed, the package holds the draft.
    void noteWritten(const ThemeFeedback& feedback, const QString& signature);
    // Alt+Up and Alt+Down: the selected image rows, or the text row being edited, move by one.
    void moveImageRows(int step);
    void moveTextRow(int index, int step);

    ThemeDraft draft_;
    static inline const ThemeFeedback openingFeedback{ThemeFeedbackKind::info,
                                                      QStringLiteral("Edit the theme metadata, then save or preview it.")};
    ThemeFeedback feedback_ = openingFeedback;
    // What the last Preview answered, while the status line may still show it.
    std::optional<ThemeFeedback> previewFeedback_;
    QList<std::shared_ptr<ThemePhotoItem>> selectedPhotoItems_;
    bool capturingThumbnail_ = false;
    int thumbnailRevision_ = 0;
    ThemeEditorCallbacks callbacks_;
    // Answers that arrive after the form has gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QScrollArea* scroll_ = nullptr;
    QWidget* form_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* revealButton_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    QPointer<QMessageBox> discardQuestion_;
    QString writtenSignature_;
    bool rebuildPending_ = false;
};

}  // namespace lumivex
