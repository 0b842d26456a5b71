/*
 * Builds the editing form for one theme draft and runs its actions through the callbacks it is
 * given. The controls write straight into the draft as the user edits; a change of kind, list or
 * layout builds the form anew from the draft and puts the scroll position and the keyboard back.
 * An action passes the draft out and shows the feedback it gets on the status line. A signature of
 * the last draft written tells whether there are unsaved changes, and so whether Escape or closing
 * the window asks first. An alive flag shared with pending answers lets them notice that the form
 * has gone.
 */
#include "themes/editor/ThemeEditorView.h"

#include "core/widgets/ButtonHelpers.h"
#include "core/widgets/SymbolIcons.h"
#include "settings-ui/base/ElidedLabel.h"
#include "settings-ui/base/TabLeavesText.h"
#include "themes/ThemeFiles.h"
#include "themes/content/ThemeFonts.h"
#include "themes/editor/ThemeImageThumbnail.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QPointer>
#include <QTimer>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace lumivex {
namespace {

constexpr int labelWidth = 110;
// The lines the Comments box shows while it holds fewer.
constexpr int commentLines = 3;
// Sliders hold tenths, so a value such as 62.5 survives a round trip.
constexpr int sliderScale = 10;

// The order of the entries in the theme type's menu, which kindMenu builds from this list: a kind
// left out here could not be chosen.
const QList<ThemeKind> allKinds{ThemeKind::local, ThemeKind::website, ThemeKind::youtube, ThemeKind::image, ThemeKind::text};

QLabel* secondaryLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    // Set explicitly because a label otherwise guesses whether its text is markup.
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A flat trash button draws no focus of its own in every style (Fusion draws none on a raised-on-
// hover tool button): a ring in the highlight colour shows where Space would delete.
class RemoveButton final : public QToolButton {
public:
    explicit RemoveButton(const QString& name) {
        setObjectName(name);
        setAutoRaise(true);
        setIcon(zarvo_symbolImage(QStringLiteral("trash")));
        // Without the symbol a cross is shown, so that the flat button still has something to see.
        if (icon().isNull()) setText(QStringLiteral("\u2715"));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is two pixels wide and runs along the middle of the path: moving the path in by
        // one keeps the whole ring inside the button, where it is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
};

// Fusion draws the default button with the same ring as the button the keyboard is on, so Save
// would look the same with the keyboard as without: an inner ring shows when it has it.
class DefaultButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (!hasFocus() || !isDefault()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // Three pixels in, the ring lies inside the one the style draws at the edge, so the two
        // can be told apart.
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 3, 3);
    }
};

// Works in tenths: 62.5 in a range of 10 to 100 becomes position 625 in 100 to 1000, and the
// callers divide by sliderScale to get 62.5 back. The value is set before a caller connects to
// valueChanged, so showing an out-of-range draft value at the nearest end does not write that end
// into the draft. A maximum width of zero leaves the width to the layout.
QSlider* doubleSlider(double minimum, double maximum, double value, int maximumWidth) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(static_cast<int>(minimum * sliderScale), static_cast<int>(maximum * sliderScale));
    // The slider shows a value outside its range (or none) at its nearest end.
    const double shown = std::isfinite(value) ? std::clamp(value, minimum, maximum) : minimum;
    slider->setValue(static_cast<int>(std::lround(shown * sliderScale)));
    if (maximumWidth > 0) slider->setMaximumWidth(maximumWidth);
    return slider;
}

}  // namespace

// The signature is taken from draft_ and not from the parameter, which has been moved from by
// then; the draft as handed in therefore counts as written. The fixed parts, the status line and
// the buttons, are made once here, while the contents of the scroll area come from rebuild. The
// status labels must exist before setFeedback is called, and the form before the name field can be
// looked up.
ThemeEditorView::ThemeEditorView(ThemeDraft draft, ThemeEditorCallbacks callbacks, QWidget* parent)
    : QWidget(parent), draft_(std::move(draft)), callbacks_(std::move(callbacks)),
      writtenSignature_(writtenSignature(draft_)) {
    auto* root = new QVBoxLayout(this);
    root->setSpacing(16);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    // Shown only when the form is taller or wider than the window (a large font): nothing of it
    // is ever out of reach.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Tab goes from field to field; the area itself is no stop on the way (it follows the field).
    scroll_->setFocusPolicy(Qt::NoFocus);
    root->addWidget(scroll_, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    root->addWidget(divider);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(12);
    statusIcon_ = new QLabel(this);
    statusIcon_->setObjectName(QStringLiteral("statusIcon"));
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("status"));
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusText_->setWordWrap(true);
    footer->addWidget(statusIcon_);
    footer->addWidget(statusText_, 1);
    // Shown while the status line tells of a file, such as a contribution's ZIP left for the user.
    revealButton_ = new QPushButton(QStringLiteral("Show in File Manager"), this);
    revealButton_->setObjectName(QStringLiteral("revealFeedbackFile"));
    revealButton_->setAutoDefault(false);
    revealButton_->hide();
    connect(revealButton_, &QPushButton::clicked, this, [this] {
        if (callbacks_.revealFileAction && !feedback_.revealPath.isEmpty()) callbacks_.revealFileAction(feedback_.revealPath);
    });
    footer->addWidget(revealButton_);
    // The status line has the width of the sheet to itself: a long message (a contribution's, with
    // where its ZIP is) reads as a few lines, not as a narrow column beside the buttons.
    root->addLayout(footer);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    // autoDefault is turned off for each button, since a dialog otherwise lets a focused push
    // button act as the default: Return in a field then keeps meaning Save, which is made the
    // default below.
    const auto button = [this, buttons](const QString& title, const QString& name, auto action, bool isDefault = false) {
        QPushButton* b = isDefault ? new DefaultButton(title, this) : new QPushButton(title, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("Contribute\u2026"), QStringLiteral("contribute"), [this] { showContributeConfirmation(); });
    button(QStringLiteral("Preview"), QStringLiteral("preview"), [this] {
        if (!callbacks_.previewAction) return;
        // Taken before the call and noted after it, so that what counts as written is the draft
        // the callback was given, even if the form changes while the callback runs.
        const QString signature = writtenSignature(draft_);
        const ThemeFeedback result = callbacks_.previewAction(draft_);
        noteWritten(result, signature);
        setFeedback(result);
        // Remembered so that previewStopped can tell whether the line still shows this very
        // message.
        if (result.kind == ThemeFeedbackKind::success) previewFeedback_ = result;
    });
    // The click goes straight to cancelAction; the question about unsaved changes belongs to
    // requestCancel, which the sheet calls for Escape and its close button.
    button(QStringLiteral("Cancel"), QStringLiteral("cancel"), [this] {
        if (callbacks_.cancelAction) callbacks_.cancelAction(draft_);
    });
    auto* save = button(QStringLiteral("Save"), QStringLiteral("save"), [this] {
        if (!callbacks_.saveAction) return;
        // A copy of the shared flag outlives the form, so it can still be read after saveAction
        // has destroyed this object; no member may be touched before that check.
        const auto alive = alive_;
        const ThemeFeedback result = callbacks_.saveAction(draft_);
        // A successful save closes the sheet, and this form with it.
        if (*alive) setFeedback(result);
    }, true);
    save->setDefault(true);
    root->addLayout(buttons);

    setMinimumSize(760, 620);
    setFeedback(feedback_);
    rebuild();
    // The keyboard starts on the first field, whatever the window's first control is.
    if (auto* name = form_->findChild<QLineEdit*>(QStringLiteral("themeName"))) name->setFocus(Qt::OtherFocusReason);
}

// Answers still pending hold their own copy of the flag and give up once they read false.
ThemeEditorView::~ThemeEditorView() { *alive_ = false; }

// MARK: Texts

QString ThemeEditorView::kindTitle(ThemeKind kind) {
    // The switches over the kind name each one and have no default, so a compiler can point out a
    // kind added later; the return after them is for a value outside the enumeration.
    switch (kind) {
    case ThemeKind::local: return QStringLiteral("Local HTML");
    case ThemeKind::website: return QStringLiteral("Website");
    case ThemeKind::youtube: return QStringLiteral("YouTube Video");
    case ThemeKind::image: return QStringLiteral("Images");
    case ThemeKind::text: return QStringLiteral("Text");
    }
    return {};
}

QString ThemeEditorView::kindSymbol(ThemeKind kind) {
    switch (kind) {
    case ThemeKind::local: return QStringLiteral("doc.text");
    case ThemeKind::website: return QStringLiteral("globe");
    case ThemeKind::youtube: return QStringLiteral("play.rectangle");
    case ThemeKind::image: return QStringLiteral("photo.on.rectangle");
    case ThemeKind::text: return QStringLiteral("text.aligncenter");
    }
    return {};
}

QString ThemeEditorView::kindHelp(ThemeKind kind) {
    switch (kind) {
    case ThemeKind::local: return QStringLiteral("Use a local HTML file from the theme\u2019s Documents folder.");
    case ThemeKind::website: return QStringLiteral("Load a remote HTTPS page during the break.");
    case ThemeKind::youtube: return QStringLiteral("Build a remote Lumivex theme URL for the hosted YouTube player.");
    case ThemeKind::image: return QStringLiteral("Show one or more local images from the theme\u2019s Documents folder.");
    case ThemeKind::text: return QStringLiteral("Show one or more centered text items using a built-in layout.");
    }
    return {};
}

// Goes through a whole number, so -0.4 reads 0 and not -0, and 62.5 reads 63. Infinity,
// not-a-number and sizes beyond 9.0e15 give 0, because casting a double that does not fit a qint64
// is undefined.
QString ThemeEditorView::roundedText(double value) {
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || std::fabs(rounded) > 9.0e15) return QStringLiteral("0");
    return QString::number(static_cast<qint64>(rounded));
}

// Fifty pixels a row with a minimum of 120: an empty list or two images give 120, three give 150.
int ThemeEditorView::imageListHeight(qsizetype count) { return std::max<int>(50 * static_cast<int>(std::max<qsizetype>(count, 1)), 120); }

// An empty list counts as one row: one text gives the minimum of 160, two give 240.
int ThemeEditorView::textListHeight(qsizetype count) { return std::max<int>(120 * static_cast<int>(std::max<qsizetype>(count, 1)), 160); }

// Moves the entries at the given offsets so that they stand together before `destination`, an
// index into the list as it was before the move, and returns their new rows in order. Duplicate
// and out-of-range offsets are dropped and the destination is clamped. Entries taken out from
// before the destination shift it down: moving 0 and 1 of a, b, c, d to 3 inserts at 3 - 2 = 1,
// which gives c, a, b, d and the rows 1 and 2.
QList<int> ThemeEditorView::moveEntries(QStringList& list, QList<int> offsets, int destination) {
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    offsets.removeIf([&list](int offset) { return offset < 0 || offset >= list.size(); });
    destination = std::clamp<int>(destination, 0, static_cast<int>(list.size()));
    QStringList moved;
    for (const int offset : offsets) moved.append(list.at(offset));
    const int insertAt = destination - static_cast<int>(std::count_if(offsets.begin(), offsets.end(),
                                                                       [destination](int offset) { return offset < destination; }));
    // From the back, so that each removal leaves the smaller offsets still to come pointing at
    // their entries.
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) list.removeAt(*it);
    QList<int> positions;
    for (int i = 0; i < moved.size(); ++i) {
        list.insert(insertAt + i, moved.at(i));
        positions.append(insertAt + i);
    }
    return positions;
}

QString ThemeEditorView::statusSymbol() const {
    switch (feedback_.kind) {
    case ThemeFeedbackKind::info: return QStringLiteral("info.circle");
    case ThemeFeedbackKind::success: return QStringLiteral("checkmark.circle");
    case ThemeFeedbackKind::error: return QStringLiteral("exclamationmark.triangle");
    }
    return {};
}

QColor ThemeEditorView::statusColor() const {
    switch (feedback_.kind) {
    case ThemeFeedbackKind::info: return palette().color(QPalette::PlaceholderText);
    case ThemeFeedbackKind::success: return QColor(Qt::darkGreen);
    case ThemeFeedbackKind::error: return QColor(Qt::red);
    }
    return {};
}

void ThemeEditorView::setFeedback(const ThemeFeedback& feedback) {
    // Stored first, because statusColor and statusSymbol read feedback_ and not the argument.
    feedback_ = feedback;
    statusText_->setText(feedback_.message);
    QPalette palette = statusText_->palette();
    palette.setColor(QPalette::WindowText, statusColor());
    statusText_->setPalette(palette);
    const QIcon icon = zarvo_symbolImage(statusSymbol());
    // A missing symbol clears the picture, so that the icon of the message before does not stay.
    statusIcon_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    revealButton_->setVisible(!feedback_.revealPath.isEmpty());
}

void ThemeEditorView::previewStopped() {
    // A message that came after the preview's, such as a failed save, is left standing. The
    // remembered one is forgotten either way, so a second call changes nothing.
    if (previewFeedback_ && feedback_ == *previewFeedback_) setFeedback(openingFeedback);
    previewFeedback_.reset();
}

void ThemeEditorView::showLaterFeedback(const ThemeFeedback& feedback) { setFeedback(feedback); }

void ThemeEditorView::applyMutation(const ThemeDraftMutation& mutation) {
    // The draft is replaced whole, lists included, so the controls do not match it until rebuild
    // has made them again; listeners hear of the change last, when draft and form agree.
    draft_ = mutation.draft;
    setFeedback(mutation.feedback);
    rebuild();
    emit draftChanged();
}

QStringList ThemeEditorView::rowLabels() const {
    QStringList labels;
    if (!grid_) return labels;
    // An empty grid layout already counts one row, so the first addRow lands in row 1 and row 0
    // stays empty: rows with no widget in the first column are passed over. The untitled row of
    // the kind's help adds an empty string.
    for (int row = 0; row < grid_->rowCount(); ++row) {
        auto* item = grid_->itemAtPosition(row, 0);
        if (!item || !item->widget()) continue;
        if (auto* label = qobject_cast<QLabel*>(item->widget())) labels.append(label->text());
    }
    return labels;
}

// MARK: Building

void ThemeEditorView::addRow(const QString& label, QWidget* control) {
    // rowCount is read before anything is added and so names the next free row. A caller that
    // wants to adjust the row just added uses rowCount() - 1, as rebuild does for the name.
    const int row = grid_->rowCount();
    auto* title = secondaryLabel(label, form_);
    title->setFixedWidth(labelWidth);
    title->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid_->addWidget(title, row, 0, Qt::AlignRight | Qt::AlignTop);
    // Fields and rows of fields take the width; a lone button or check box keeps its own.
    const bool lone = qobject_cast<QAbstractButton*>(control) != nullptr;
    grid_->addWidget(control, row, 1, lone ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignTop);
}

QWidget* ThemeEditorView::lineEdit(const QString& placeholder, QString ThemeDraft::*field, const QString& objectName) {
    // Edits write through the member pointer, so one builder serves many text fields of the draft.
    // textEdited comes from typing and not from setText: code that fills the field in must set the
    // draft itself, as runDocumentAction does.
    auto* edit = new QLineEdit(draft_.*field);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(objectName);
    edit->setMinimumWidth(120);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        draft_.*field = text;
        emit draftChanged();
    });
    return edit;
}

QWidget* ThemeEditorView::numberField(const QString& placeholder, double ThemeDraft::*field, const QString& objectName) {
    // Written and read with the user's locale, so 2.5 shows as 2,5 where the comma is the decimal
    // sign and reads back the same. Fifteen digits keep a typed value from being shortened. A
    // field emptied halfway through an edit leaves the last number in the draft.
    auto* edit = new QLineEdit(QLocale().toString(draft_.*field, 'g', 15));
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(objectName);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(44);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        bool ok = false;
        const double value = QLocale().toDouble(text.trimmed(), &ok);
        // Text that does not read as a number leaves the value as it was.
        if (!ok) return;
        draft_.*field = value;
        emit draftChanged();
    });
    return edit;
}

void ThemeEditorView::rebuild() {
    // The form is built anew on a change of its lists or kind: it stays where the user was, and
    // the keyboard stays on the control it was on (or the one now in its place).
    const int kept = scroll_->verticalScrollBar()->value();
    QString focusName;
    qsizetype focusOrdinal = 0;
    if (form_) {
        // The window's own focus: a menu just closed may have left the application without one.
        for (QWidget* w = window()->focusWidget(); w && w != form_ && form_->isAncestorOf(w); w = w->parentWidget()) {
            // Climbs from the focused widget to the nearest named one, as the keyboard may be on
            // an unnamed inner part. Rows share names, so the place among the controls of that
            // name is kept as well: the third text is textItem with ordinal 2.
            if (w->objectName().isEmpty()) continue;
            focusName = w->objectName();
            focusOrdinal = std::max<qsizetype>(form_->findChildren<QWidget*>(focusName).indexOf(w), 0);
            break;
        }
    }
    auto* old = scroll_->takeWidget();
    // Deleted later and not at once: rebuild is often called from a signal of a control in the old
    // form, which must live until its handler has returned.
    if (old) old->deleteLater();
    form_ = new QWidget();
    grid_ = new QGridLayout(form_);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(10);
    grid_->setColumnStretch(1, 1);

    auto* name = lineEdit(QStringLiteral("Theme name"), &ThemeDraft::themeName, QStringLiteral("themeName"));
    addRow(QStringLiteral("Theme Name:"), name);
    grid_->setRowMinimumHeight(grid_->rowCount() - 1, name->sizeHint().height() + 8);

    auto* comments = new QPlainTextEdit(draft_.comments);
    comments->setObjectName(QStringLiteral("comments"));
    comments->setPlaceholderText(QStringLiteral("Comments"));
    // A theme's comments are words for its row on the Themes page: Tab leaves, it is never typed.
    letTabLeave(comments, TabAsText::never);
    // Room for a few lines from the start; grows with its text to eight, then scrolls.
    const auto fitComments = [comments] {
        // A plain text document gives its height in lines and not in pixels, wrapped lines
        // included. One line is raised to three and twelve are cut to eight; the pixel height then
        // adds the frame and the document's margin at top and bottom.
        const int lines = std::clamp(static_cast<int>(comments->document()->size().height()), commentLines, 8);
        comments->setFixedHeight(lines * comments->fontMetrics().lineSpacing() + 2 * comments->frameWidth() +
                                 static_cast<int>(2 * comments->document()->documentMargin()));
    };
    fitComments();
    // A change of width rewraps the text and alters its height without an edit, so the layout's
    // signal is followed rather than textChanged.
    connect(comments->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, comments, fitComments);
    connect(comments, &QPlainTextEdit::textChanged, this, [this, comments] {
        draft_.comments = comments->toPlainText();
        emit draftChanged();
    });
    addRow(QStringLiteral("Comments:"), comments);
    addRow(QStringLiteral("Author:"), authorRow());
    addRow(QStringLiteral("Credits:"), creditsRow());
    addRow(QStringLiteral("Thumbnail:"), thumbnailControls());
    addRow(QStringLiteral("Theme Type:"), kindMenu());
    auto* help = secondaryLabel(kindHelp(draft_.kind));
    help->setObjectName(QStringLiteral("kindHelp"));
    addRow(QString(), help);

    switch (draft_.kind) {
    case ThemeKind::local:
        addRow(QStringLiteral("Root Document:"), rootDocumentControls());
        break;
    case ThemeKind::website:
        addRow(QStringLiteral("URL:"), lineEdit(QStringLiteral("https://"), &ThemeDraft::remoteURL, QStringLiteral("remoteURL")));
        break;
    case ThemeKind::youtube: {
        addRow(QStringLiteral("Video ID or URL:"),
               lineEdit(QStringLiteral("YouTube video ID or link"), &ThemeDraft::youTubeInput, QStringLiteral("youTubeInput")));
        addRow(QStringLiteral("Playlist ID:"),
               lineEdit(QStringLiteral("YouTube playlist ID"), &ThemeDraft::youTubeList, QStringLiteral("youTubeList")));
        addRow(QStringLiteral("Title:"), lineEdit(QStringLiteral("Player title"), &ThemeDraft::youTubeTitle, QStringLiteral("youTubeTitle")));
        addRow(QStringLiteral("Volume:"), youTubeVolumeRow());
        auto* random = new QCheckBox(QStringLiteral("Start at a random point"));
        random->setObjectName(QStringLiteral("youTubeRandomStart"));
        random->setChecked(draft_.youTubeRandomStart);
        connect(random, &QCheckBox::toggled, this, [this](bool on) {
            // The Fixed Offset row exists while the random start is off, so it has to come or go
            // with the box. The draft is set first because rebuild reads it.
            draft_.youTubeRandomStart = on;
            rebuild();
            emit draftChanged();
        });
        addRow(QStringLiteral("Start:"), random);
        if (!draft_.youTubeRandomStart)
            addRow(QStringLiteral("Fixed Offset:"),
                   lineEdit(QStringLiteral("Seconds or 1m30s"), &ThemeDraft::youTubeFixedOffset, QStringLiteral("youTubeFixedOffset")));
        break;
    }
    case ThemeKind::image:
        addRow(QStringLiteral("Order:"), imageOrderControls(true));
        addRow(QStringLiteral("Image Scale:"), imageScaleControls());
        addRow(QStringLiteral("Images:"), imageList());
        break;
    case ThemeKind::text:
        addRow(QStringLiteral("Order:"), imageOrderControls(false));
        addRow(QStringLiteral("Style:"), styleControls());
        addRow(QStringLiteral("Text:"), textList());
        break;
    }
    // The empty row after the last takes the spare height, so the fields stay together at the top
    // instead of spreading over a tall window.
    grid_->setRowStretch(grid_->rowCount(), 1);
    scroll_->setWidget(form_);
    // A scroll bar cuts a value to its range, so the form is laid out at once to give it one; the
    // timer below sets the position again after the event loop has settled the sizes.
    form_->layout()->activate();
    scroll_->verticalScrollBar()->setValue(kept);
    if (!focusName.isEmpty()) {
        // A row's trash button that went with its row hands the keyboard to the list.
        static const QHash<QString, QString> successors{{QStringLiteral("removeImage"), QStringLiteral("imageList")}};
        QList<QWidget*> same = form_->findChildren<QWidget*>(focusName);
        // Where no control of that name is left, its successor takes the keyboard, or else the
        // theme type's menu: a remoteURL field that went with its kind hands over to that menu.
        if (same.isEmpty()) same = form_->findChildren<QWidget*>(successors.value(focusName, QStringLiteral("kind")));
        // The ordinal is cut to the last control left: with the keyboard on the third of three
        // trash buttons, ordinal 2, removing that row leaves two, and the second one gets it.
        if (!same.isEmpty()) same.at(std::min(focusOrdinal, same.size() - 1))->setFocus(Qt::OtherFocusReason);
    }
    // Once the new form has its size (the scroll range follows it).
    QPointer<QWidget> built = form_;
    QTimer::singleShot(0, this, [this, built, kept] {
        // Another rebuild may have come before this runs. Its form has its own position to put
        // back, so this one gives way.
        if (built && scroll_->widget() == built) scroll_->verticalScrollBar()->setValue(kept);
    });
}

QWidget* ThemeEditorView::authorRow() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(lineEdit(QStringLiteral("Name"), &ThemeDraft::authorName, QStringLiteral("authorName")), 1);
    layout->addWidget(lineEdit(QStringLiteral("Email"), &ThemeDraft::authorEmail, QStringLiteral("authorEmail")), 1);
    layout->addWidget(lineEdit(QStringLiteral("URL"), &ThemeDraft::authorURL, QStringLiteral("authorURL")), 1);
    return row;
}

QWidget* ThemeEditorView::creditsRow() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(lineEdit(QStringLiteral("Name"), &ThemeDraft::creditsName, QStringLiteral("creditsName")), 1);
    layout->addWidget(lineEdit(QStringLiteral("URL"), &ThemeDraft::creditsURL, QStringLiteral("creditsURL")), 1);
    // Lines the two credit fields up with the first two of the author.
    auto* filler = new QWidget();
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The same 120 as lineEdit's minimum, with the same stretch, so that the three columns shrink
    // and grow alike.
    filler->setMinimumWidth(120);
    layout->addWidget(filler, 1);
    return row;
}

QWidget* ThemeEditorView::thumbnailControls() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (callbacks_.thumbnailURL) {
        // A thumbnail not captured yet is no failure: only a file that is there is read.
        if (const auto path = callbacks_.thumbnailURL(draft_); path && ThemeFiles::exists(*path)) {
            // Read afresh at every build: a capture keeps the file's name.
            const QImage image = ThemeFiles::readImage(*path);
            // An image that cannot be read shows no preview; the capture button below is there in
            // either case.
            if (!image.isNull()) {
                auto* preview = new QLabel();
                preview->setObjectName(QStringLiteral("thumbnailPreview"));
                // The 800 × 450 named below fits 128 × 72 exactly, as both are 16:9; an image of
                // another shape comes out narrower or lower, not distorted.
                preview->setPixmap(QPixmap::fromImage(image.scaled(128, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                layout->addWidget(preview);
            }
        }
    }
    auto* capture = new QPushButton(QStringLiteral("Capture Thumbnail\u2026"));
    capture->setObjectName(QStringLiteral("captureThumbnail"));
    capture->setAutoDefault(false);
    // Follows the flag at build time, which is why captureThumbnail rebuilds the form both when it
    // starts and when the answer comes.
    capture->setEnabled(!capturingThumbnail_);
    connect(capture, &QPushButton::clicked, this, &ThemeEditorView::captureThumbnail);
    layout->addWidget(capture);
    layout->addWidget(secondaryLabel(QStringLiteral("800 \u00D7 450 pixels")));
    layout->addStretch(1);
    return row;
}

QWidget* ThemeEditorView::kindMenu() {
    auto* button = new QToolButton();
    button->setObjectName(QStringLiteral("kind"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setText(kindTitle(draft_.kind));
    button->setIcon(zarvo_symbolImage(kindSymbol(draft_.kind)));
    auto* menu = new QMenu(button);
    for (const ThemeKind kind : allKinds) {
        QAction* action = menu->addAction(zarvo_symbolImage(kindSymbol(kind)), kindTitle(kind));
        connect(action, &QAction::triggered, this, [this, kind] { setKind(kind); });
    }
    button->setMenu(menu);
    return button;
}

void ThemeEditorView::setKind(ThemeKind kind) {
    // An error answered an action on the draft of the kind it had then ("Add at least one image."
    // under Website): the status line goes back to its opening line rather than tell of fields
    // that are no longer shown. The next Save or Preview checks the new kind.
    if (kind != draft_.kind && feedback_.kind == ThemeFeedbackKind::error) setFeedback(openingFeedback);
    // Just the kind changes: the address, images or texts entered under the former kind stay in
    // the draft and are shown again when that kind is picked once more.
    draft_.kind = kind;
    rebuild();
    emit draftChanged();
}

void ThemeEditorView::runDocumentAction(const std::function<ThemeFeedback(const ThemeDraft&)>& action) {
    // An empty name becomes index.html before the action runs, both in the draft and in the field,
    // as setText does not report back through textEdited. The signature is taken after that, so
    // the filled-in name counts as written unless the action reports an error.
    if (draft_.rootDocument.trimmed().isEmpty()) {
        draft_.rootDocument = QStringLiteral("index.html");
        if (auto* field = form_->findChild<QLineEdit*>(QStringLiteral("rootDocument"))) field->setText(draft_.rootDocument);
    }
    if (!action) return;
    const QString signature = writtenSignature(draft_);
    const ThemeFeedback result = action(draft_);
    noteWritten(result, signature);
    setFeedback(result);
}

QWidget* ThemeEditorView::rootDocumentControls() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(lineEdit(QStringLiteral("index.html"), &ThemeDraft::rootDocument, QStringLiteral("rootDocument")), 1);
    auto* open = new QPushButton(QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("openDocument"));
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [this] { runDocumentAction(callbacks_.openDefaultEditorAction); });
    layout->addWidget(open);

    auto* editors = new QToolButton();
    editors->setObjectName(QStringLiteral("otherEditors"));
    editors->setToolTip(QStringLiteral("Other Editors"));
    editors->setPopupMode(QToolButton::InstantPopup);
    const auto preferred = callbacks_.preferredApp ? callbacks_.preferredApp(draft_) : std::nullopt;
    if (preferred && !preferred->icon.isNull()) {
        editors->setIcon(QIcon(QPixmap::fromImage(preferred->icon)));
    } else {
        // With no icon of a preferred application, the icon theme's picture for HTML files stands
        // in, and the style's plain file icon when that is missing too.
        const QIcon html = QIcon::fromTheme(QMimeDatabase().mimeTypeForName(QStringLiteral("text/html")).iconName());
        editors->setIcon(html.isNull() ? style()->standardIcon(QStyle::SP_FileIcon) : html);
    }
    auto* menu = new QMenu(editors);
    const auto apps = callbacks_.availableApps ? callbacks_.availableApps(draft_) : QList<ThemeEditorApp>();
    for (const ThemeEditorApp& app : apps) {
        QAction* action = menu->addAction(QIcon(QPixmap::fromImage(app.icon)), ThemeEditorController::applicationName(app.url));
        action->setToolTip(app.url.toLocalFile());
        // Copied for the handler, because the loop's application is gone when the entry is chosen.
        // The inner function fits the address to runDocumentAction, which passes the draft alone.
        const QUrl url = app.url;
        connect(action, &QAction::triggered, this, [this, url] {
            runDocumentAction([this, url](const ThemeDraft& draft) {
                return callbacks_.openEditorAction ? callbacks_.openEditorAction(draft, url) : ThemeFeedback{};
            });
        });
    }
    editors->setMenu(menu);
    layout->addWidget(editors);

    auto* reveal = new QPushButton(QStringLiteral("Open Documents Folder"));
    reveal->setObjectName(QStringLiteral("revealDocuments"));
    reveal->setAutoDefault(false);
    connect(reveal, &QPushButton::clicked, this, [this] { runDocumentAction(callbacks_.revealDocumentsAction); });
    layout->addWidget(reveal);
    return row;
}

QWidget* ThemeEditorView::youTubeVolumeRow() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The slider starts from usableYouTubeVolume, while the label takes its whole number from the
    // draft, again after each move: position 625 stores 62.5 in the draft, and wholeYouTubeVolume
    // decides what is shown for it.
    auto* slider = doubleSlider(0, 100, draft_.usableYouTubeVolume(), 0);
    slider->setObjectName(QStringLiteral("youTubeVolume"));
    auto* value = new QLabel(QString::number(draft_.wholeYouTubeVolume()));
    value->setObjectName(QStringLiteral("youTubeVolumeText"));
    value->setFixedWidth(36);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(slider, &QSlider::valueChanged, this, [this, value](int tenths) {
        draft_.youTubeVolume = static_cast<double>(tenths) / sliderScale;
        value->setText(QString::number(draft_.wholeYouTubeVolume()));
        emit draftChanged();
    });
    layout->addWidget(slider, 1);
    layout->addWidget(value);
    return row;
}

// Shared by image and text themes, which use the same order and interval in the draft; the
// transition box is added for images.
QWidget* ThemeEditorView::imageOrderControls(bool withTransition) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* order = new QComboBox();
    order->setObjectName(QStringLiteral("order"));
    order->addItems({QStringLiteral("Ordered"), QStringLiteral("Random")});
    order->setCurrentIndex(draft_.order == ThemeItemOrder::random ? 1 : 0);
    // activated reports a choice by the user and not an index set by code, so building the form
    // announces no change of the draft.
    connect(order, &QComboBox::activated, this, [this](int index) {
        draft_.order = index == 1 ? ThemeItemOrder::random : ThemeItemOrder::ordered;
        emit draftChanged();
    });
    layout->addWidget(order);
    if (withTransition) {
        auto* transition = new QComboBox();
        transition->setObjectName(QStringLiteral("transition"));
        transition->addItems({QStringLiteral("Show"), QStringLiteral("Crossfade"), QStringLiteral("Slide"), QStringLiteral("Zoom")});
        // The position is the enumeration's number, cast both ways: the four entries have to stand
        // in the order of ThemeImageTransition's values, and a new value needs its entry at the
        // same place.
        transition->setCurrentIndex(static_cast<int>(draft_.imageTransition));
        transition->setFixedWidth(120);
        connect(transition, &QComboBox::activated, this, [this](int index) {
            draft_.imageTransition = static_cast<ThemeImageTransition>(index);
            emit draftChanged();
        });
        layout->addWidget(transition);
    }
    layout->addWidget(secondaryLabel(QStringLiteral("every")));
    layout->addWidget(numberField(QStringLiteral("0"), &ThemeDraft::cycleInterval, QStringLiteral("cycleInterval")));
    layout->addWidget(secondaryLabel(QStringLiteral("seconds (zero for one per break)")));
    layout->addStretch(1);
    return row;
}

QWidget* ThemeEditorView::imageScaleControls() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* mode = new QComboBox();
    mode->setObjectName(QStringLiteral("scaleMode"));
    mode->addItems({QStringLiteral("Fit"), QStringLiteral("Fill"), QStringLiteral("Percent")});
    // These entries stand in the order of ThemeScaleMode's values, as the cast in the handler
    // needs. A choice rebuilds the form, since the percent field is made for the percent mode
    // alone.
    mode->setCurrentIndex(static_cast<int>(draft_.scaleMode));
    connect(mode, &QComboBox::activated, this, [this](int index) {
        draft_.scaleMode = static_cast<ThemeScaleMode>(index);
        rebuild();
        emit draftChanged();
    });
    layout->addWidget(mode);
    if (draft_.scaleMode == ThemeScaleMode::percent) {
        // The same draft field as the Scale slider of a text theme, so a number given here is
        // carried over when the kind changes.
        layout->addWidget(numberField(QStringLiteral("60"), &ThemeDraft::scalePercent, QStringLiteral("scalePercent")));
        layout->addWidget(secondaryLabel(QStringLiteral("%")));
    }
    layout->addStretch(1);
    return row;
}

void ThemeEditorView::setFontName(const QString& family) {
    // An empty family is the System entry. The rebuild renews the menu button, which carries the
    // name of the family and, where it can, its font.
    draft_.fontName = family;
    rebuild();
    emit draftChanged();
}

void ThemeEditorView::setForegroundColor(const QColor& color) {
    draft_.setForegroundColor(color);
    rebuild();
    emit draftChanged();
}

QWidget* ThemeEditorView::styleControls() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* font = new QToolButton();
    font->setObjectName(QStringLiteral("fontMenu"));
    font->setPopupMode(QToolButton::InstantPopup);
    if (draft_.fontName.isEmpty()) {
        font->setText(QStringLiteral("System"));
    } else {
        font->setText(draft_.fontName);
        // A family that does not draw its own name is written in the button's ordinary font, as
        // the name could not be read otherwise; the menu entries below follow the same rule.
        QFont shown = ThemeFonts::drawsItsName(draft_.fontName) ? QFont(draft_.fontName) : font->font();
        shown.setPointSize(13);
        font->setFont(shown);
    }
    auto* menu = new QMenu(font);
    connect(menu->addAction(QStringLiteral("System")), &QAction::triggered, this, [this] { setFontName(QString()); });
    const QStringList families = callbacks_.availableFontFamilies ? callbacks_.availableFontFamilies() : QStringList();
    for (const QString& family : families) {
        QAction* action = menu->addAction(family);
        QFont shown = ThemeFonts::drawsItsName(family) ? QFont(family) : action->font();
        shown.setPointSize(13);
        action->setFont(shown);
        connect(action, &QAction::triggered, this, [this, family] { setFontName(family); });
    }
    font->setMenu(menu);
    layout->addWidget(font);

    auto* well = new QPushButton();
    well->setObjectName(QStringLiteral("colorWell"));
    well->setAutoDefault(false);
    well->setFixedSize(44, 24);
    // When the draft yields no colour the well shows white; the draft itself stays as it is until
    // a colour is chosen.
    const QColor shown = draft_.foregroundColor().value_or(QColor(Qt::white));
    well->setProperty("color", shown);
    zarvo_setColorWellColor(well, shown);
    well->setToolTip(QStringLiteral("Choose the colour of the text."));
    connect(well, &QPushButton::clicked, this, [this, shown] {
        // The handler can keep the colour it was built with, since a choice goes through
        // setForegroundColor, whose rebuild makes a new well with the new colour. A cancelled
        // dialog returns an invalid colour and changes nothing.
        const QColor chosen = QColorDialog::getColor(shown, this, QString());
        if (chosen.isValid()) setForegroundColor(chosen);
    });
    layout->addWidget(well);

    // Makes a title, a slider and a label that follows it for one number of the draft. Moving the
    // slider stores tenths while the label rounds: an offset at position -125 stores -12.5 and
    // reads -13. Until the slider moves, the draft keeps its own value, even one outside the
    // range.
    const auto sliderWithText = [this, layout](const QString& title, double minimum, double maximum,
                                               double ThemeDraft::*field, const QString& name, const QString& unit, int width) {
        layout->addWidget(secondaryLabel(title));
        auto* slider = doubleSlider(minimum, maximum, draft_.*field, 120);
        slider->setObjectName(name);
        auto* value = new QLabel(roundedText(draft_.*field) + unit);
        value->setObjectName(name + QStringLiteral("Text"));
        value->setFixedWidth(width);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(slider, &QSlider::valueChanged, this, [this, value, field, unit](int tenths) {
            draft_.*field = static_cast<double>(tenths) / sliderScale;
            value->setText(roundedText(draft_.*field) + unit);
            emit draftChanged();
        });
        layout->addWidget(slider);
        layout->addWidget(value);
    };
    sliderWithText(QStringLiteral("Scale"), 10, 100, &ThemeDraft::scalePercent, QStringLiteral("textScale"), QStringLiteral("%"), 32);
    sliderWithText(QStringLiteral("Offset"), -35, 35, &ThemeDraft::textVerticalOffset, QStringLiteral("textOffset"), QString(), 28);
    layout->addStretch(1);
    return row;
}

QWidget* ThemeEditorView::imageList() {
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* buttons = new QHBoxLayout();
    auto* add = new QPushButton(QStringLiteral("Add Images\u2026"));
    add->setObjectName(QStringLiteral("addImages"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        if (!callbacks_.addImagesAction) return;
        const auto alive = alive_;
        // The form may be gone when the callback returns, so the flag is looked at before the
        // answer is applied; the photo button below does the same.
        const ThemeDraftMutation mutation = callbacks_.addImagesAction(draft_);
        if (*alive) applyMutation(mutation);
    });
    auto* photos = new QPushButton(QStringLiteral("Photos\u2026"));
    photos->setObjectName(QStringLiteral("photos"));
    photos->setAutoDefault(false);
    connect(photos, &QPushButton::clicked, this, [this] {
        if (!callbacks_.pickPhotos) return;
        const auto alive = alive_;
        // The picker's parent is the window, which outlasts this row: a rebuild replaces the row
        // and its buttons.
        auto items = callbacks_.pickPhotos(window());
        if (*alive) setSelectedPhotoItems(std::move(items));
    });
    buttons->addWidget(add);
    buttons->addWidget(photos);
    buttons->addStretch(1);
    buttons->addWidget(secondaryLabel(QStringLiteral("Drag rows to reorder.")));
    layout->addLayout(buttons);

    auto* list = new QListWidget();
    list->setObjectName(QStringLiteral("imageList"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setToolTip(QStringLiteral("Alt+Up and Alt+Down move the selected rows."));
    list->installEventFilter(this);
    // The height follows the number of images, so that scrolling is left to the form around the
    // list; the rows are 44 high and 50 is allowed for each.
    list->setFixedHeight(imageListHeight(draft_.imageNames.size()));
    for (const QString& name : draft_.imageNames) {
        auto* item = new QListWidgetItem(list);
        // The name is kept in the item because a drag moves items: rowsMoved reads the new order
        // from here.
        item->setData(Qt::UserRole, name);
        auto* rowWidget = new QWidget();
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(10);
        const auto url = callbacks_.imageURL ? callbacks_.imageURL(draft_, name) : std::nullopt;
        row->addWidget(new ThemeImageThumbnail(url));
        // A long name is shortened in its middle, keeping its extension; the tool tip has it whole.
        auto* title = new ElidedLabel(name, Qt::ElideMiddle);
        title->setObjectName(QStringLiteral("imageName"));
        title->setToolTip(name);
        row->addWidget(title, 1);
        auto* trash = new RemoveButton(QStringLiteral("removeImage"));
        connect(trash, &QToolButton::clicked, this, [this, name] {
            // By name and not by row, since a drag reorders the rows without a rebuild and a row
            // number captured here would be out of date. Entries of the same name go together.
            draft_.imageNames.removeAll(name);
            rebuild();
            emit draftChanged();
        });
        row->addWidget(trash);
        item->setSizeHint(QSize(0, 44));
        list->setItemWidget(item, rowWidget);
    }
    // The rows carry their names, so their new order is the draft's new order and no rebuild is
    // needed: a, b, c with c dragged to the front gives c, a, b.
    connect(list->model(), &QAbstractItemModel::rowsMoved, this, [this, list] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names.append(list->item(i)->data(Qt::UserRole).toString());
        draft_.imageNames = names;
        emit draftChanged();
    });
    auto* remove = new QShortcut(QKeySequence::Delete, list);
    // Acts while the list itself has the keyboard, not while one of the trash buttons in it has.
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this, list] {
        QList<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows()) rows.append(index.row());
        // Highest row first, so that a removal does not shift the ones still to go: taking 1
        // before 3 would make 3 mean the former 4.
        std::sort(rows.begin(), rows.end(), std::greater<>());
        for (const int row : rows)
            if (row < draft_.imageNames.size()) draft_.imageNames.removeAt(row);
        rebuild();
        emit draftChanged();
    });
    layout->addWidget(list);
    return column;
}

QWidget* ThemeEditorView::textList() {
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* buttons = new QHBoxLayout();
    auto* add = new QPushButton(QStringLiteral("Add Text"));
    add->setObjectName(QStringLiteral("addText"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        // Appended at the end, which makes the new field the last textItem of the rebuilt form.
        draft_.texts.append(QString());
        rebuild();
        emit draftChanged();
        // The new, empty text is where the user types next.
        const auto fields = form_->findChildren<QPlainTextEdit*>(QStringLiteral("textItem"));
        if (!fields.isEmpty()) {
            QPointer<QPlainTextEdit> added = fields.last();
            // rebuild has just put the keyboard back on the control it was on, such as the Add
            // Text button; this moves it to the new field.
            added->setFocus();
            // Queued behind the timer that rebuild started, which would otherwise put the old
            // scroll position back over this one.
            QTimer::singleShot(0, this, [this, added] {
                if (added) scroll_->ensureWidgetVisible(added);
            });
        }
    });
    buttons->addWidget(add);
    buttons->addStretch(1);
    buttons->addWidget(secondaryLabel(QStringLiteral("Drag rows to reorder.")));
    layout->addLayout(buttons);

    auto* list = new QListWidget();
    list->setObjectName(QStringLiteral("textList"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    // The keyboard goes from text to text; the rows themselves hold nothing to select.
    list->setFocusPolicy(Qt::NoFocus);
    list->setFixedHeight(textListHeight(draft_.texts.size()));
    for (int index = 0; index < draft_.texts.size(); ++index) {
        auto* item = new QListWidgetItem(list);
        // The item's place in the draft's texts when the form was built; rowsMoved uses it to find
        // out which text a dragged row holds.
        item->setData(Qt::UserRole, index);
        auto* rowWidget = new QWidget();
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(8);
        auto* field = new QPlainTextEdit(draft_.texts.at(index));
        field->setObjectName(QStringLiteral("textItem"));
        field->setPlaceholderText(QStringLiteral("Text"));
        // Words centred on the break's screen, as the comments are words: Tab leaves, it is never typed.
        letTabLeave(field, TabAsText::never);
        field->setToolTip(QStringLiteral("Alt+Up and Alt+Down move this text."));
        field->setProperty("textIndex", index);
        field->installEventFilter(this);
        connect(field, &QPlainTextEdit::textChanged, this, [this, field, item] {
            // The row is asked of the item at each edit and not fixed at build time, so the text
            // goes to the place the row has now.
            const int at = item->listWidget() ? item->listWidget()->row(item) : -1;
            // A row that is no longer in the list writes nowhere.
            if (at < 0 || at >= draft_.texts.size()) return;
            draft_.texts[at] = field->toPlainText();
            emit draftChanged();
        });
        row->addWidget(field, 1);
        auto* trash = new RemoveButton(QStringLiteral("removeText"));
        connect(trash, &QToolButton::clicked, this, [this, item] {
            const int at = item->listWidget() ? item->listWidget()->row(item) : -1;
            if (at < 0 || at >= draft_.texts.size()) return;
            draft_.texts.removeAt(at);
            // Removing the last text leaves an empty one in its place, so there is still a field
            // to type in.
            if (draft_.texts.isEmpty()) draft_.texts.append(QString());
            rebuild();
            emit draftChanged();
        });
        row->addWidget(trash, 0, Qt::AlignTop);
        item->setSizeHint(QSize(0, 112));
        list->setItemWidget(item, rowWidget);
    }
    connect(list->model(), &QAbstractItemModel::rowsMoved, this, [this, list] {
        QStringList texts;
        // Each item still holds its former place, so the texts are gathered by it: a, b, c with c
        // dragged to the front gives 2, 0, 1 and so c, a, b. The rebuild then numbers the items
        // and the textIndex properties afresh, without which the next move would go by the old
        // places.
        for (int i = 0; i < list->count(); ++i) texts.append(draft_.texts.value(list->item(i)->data(Qt::UserRole).toInt()));
        draft_.texts = texts;
        rebuild();
        emit draftChanged();
    });
    layout->addWidget(list);
    return column;
}

// MARK: Moving rows by keyboard

bool ThemeEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad modifier on some platforms, so it is left out of the
        // comparison; Alt together with Shift or Control does not match.
        const bool altOnly = (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
        if (altOnly && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            const int step = key->key() == Qt::Key_Up ? -1 : 1;
            if (watched->objectName() == QLatin1String("imageList")) {
                moveImageRows(step);
                // The key is used up here, so the list does not move its current row for it as
                // well.
                return true;
            }
            if (watched->objectName() == QLatin1String("textItem")) {
                // textIndex is the place given at the last rebuild; each move rebuilds, so it is
                // up to date when the key is pressed again.
                moveTextRow(watched->property("textIndex").toInt(), step);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ThemeEditorView::moveImageRows(int step) {
    auto* list = form_->findChild<QListWidget*>(QStringLiteral("imageList"));
    if (!list) return;
    QList<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) rows.append(index.row());
    // With nothing selected the current row is moved, so the keys still work after the selection
    // was cleared.
    if (rows.isEmpty() && list->currentRow() >= 0) rows.append(list->currentRow());
    if (rows.isEmpty()) return;
    std::sort(rows.begin(), rows.end());
    // moveEntries takes a place in the list as it is before the move, hence the + 2 on the way
    // down. Of five images, moving rows 1 and 2 down asks for 4, and 4 - 2 puts them at 2 and 3;
    // moving them up asks for 0. Rows selected apart come together: 1 and 3 moved up become 0 and
    // 1.
    const int destination = step < 0 ? rows.first() - 1 : rows.last() + 2;
    // Already at the top or the bottom.
    if (destination < 0 || destination > draft_.imageNames.size()) return;
    // The current row is remembered by its place among the moved ones; one that is not among them
    // gives -1 and is replaced by the first.
    const int current = std::max<int>(static_cast<int>(rows.indexOf(list->currentRow())), 0);
    const QList<int> moved = moveEntries(draft_.imageNames, rows, destination);
    rebuild();
    // rebuild has replaced the list, so the new one is looked up by name: focus and selection set
    // on the old one would be lost with it.
    list = form_->findChild<QListWidget*>(QStringLiteral("imageList"));
    list->setFocus(Qt::OtherFocusReason);
    // The current row is set first, as that clears the selection; the loop then selects the rows
    // moved, so pressing the key again moves the same ones.
    list->setCurrentRow(moved.at(current), QItemSelectionModel::ClearAndSelect);
    for (const int row : moved) list->item(row)->setSelected(true);
    emit draftChanged();
}

void ThemeEditorView::moveTextRow(int index, int step) {
    const int target = index + step;
    // Refused at either end: text 0 does not go up and the last one does not go down.
    if (index < 0 || index >= draft_.texts.size() || target < 0 || target >= draft_.texts.size()) return;
    // Read from the old field before the rebuild, which makes new fields with the cursor at the
    // start.
    int cursor = 0;
    for (auto* field : form_->findChildren<QPlainTextEdit*>(QStringLiteral("textItem")))
        if (field->property("textIndex").toInt() == index) cursor = field->textCursor().position();
    draft_.texts.swapItemsAt(index, target);
    rebuild();
    for (auto* field : form_->findChildren<QPlainTextEdit*>(QStringLiteral("textItem"))) {
        if (field->property("textIndex").toInt() != target) continue;
        field->setFocus(Qt::OtherFocusReason);
        QTextCursor moved = field->textCursor();
        // characterCount includes the final paragraph mark, so the last valid position is one
        // less: an empty text counts 1 and allows 0.
        moved.setPosition(std::min(cursor, static_cast<int>(field->document()->characterCount()) - 1));
        field->setTextCursor(moved);
        // After the rebuild has put the scroll position back.
        QPointer<QPlainTextEdit> shown = field;
        QTimer::singleShot(0, this, [this, shown] {
            if (shown) scroll_->ensureWidgetVisible(shown);
        });
    }
    emit draftChanged();
}

// MARK: Asynchronous actions

void ThemeEditorView::setSelectedPhotoItems(QList<std::shared_ptr<ThemePhotoItem>> items) {
    // An empty pick ends at the next line without a message. Otherwise the items are held here
    // until the answer has been applied, which may come after this method has returned.
    selectedPhotoItems_ = std::move(items);
    if (selectedPhotoItems_.isEmpty() || !callbacks_.addPhotoItemsAction) return;
    const auto alive = alive_;
    callbacks_.addPhotoItemsAction(draft_, selectedPhotoItems_, [this, alive](ThemeDraftMutation mutation) {
        if (!*alive) return;
        applyMutation(mutation);
        selectedPhotoItems_.clear();
    });
}

void ThemeEditorView::captureThumbnail() {
    // One capture at a time. The flag also makes requestCancel ignore Escape and the close button
    // until the answer has come, and the rebuild that follows shows the capture button disabled.
    if (capturingThumbnail_ || !callbacks_.captureThumbnailAction) return;
    capturingThumbnail_ = true;
    rebuild();
    const auto alive = alive_;
    // Stands for the draft as handed over, so that edits made while the capture runs can still be
    // told from what was written.
    const QString signature = writtenSignature(draft_);
    callbacks_.captureThumbnailAction(draft_, [this, alive, signature](ThemeFeedback feedback) {
        if (!*alive) return;
        noteWritten(feedback, signature);
        setFeedback(feedback);
        if (feedback.kind == ThemeFeedbackKind::success) {
            // Set on the draft the form holds now and not on the one handed over, so edits made
            // during the capture are kept.
            draft_.hasThumbnailChanges = true;
            ++thumbnailRevision_;
        }
        // Cleared before the rebuild, which reads it to enable the button again and loads the new
        // thumbnail from its file.
        capturingThumbnail_ = false;
        rebuild();
        emit draftChanged();
    });
}

void ThemeEditorView::showContributeConfirmation() {
    if (confirmation_) return;
    auto* alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Contribute Theme to Zarvo?"),
                                  QStringLiteral("This will attach this theme to a pre-filled email to Zarvo; you can "
                                                 "review the email before sending it."),
                                  QMessageBox::NoButton, this);
    // What leaves this computer, said before it does.
    if (callbacks_.contributionSummary) alert->setInformativeText(callbacks_.contributionSummary(draft_));
    // After the informative text, which it applies to as well: a theme's name is never markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* contribute = alert->addButton(QStringLiteral("Contribute"), QMessageBox::AcceptRole);
    // open returns at once, so the answer is handled here. The draft and its signature are read
    // when the user agrees; closing the alert by another way than Contribute sends nothing.
    connect(alert, &QMessageBox::finished, this, [this, alert, contribute] {
        if (alert->clickedButton() != contribute || !callbacks_.contributeAction) return;
        const QString signature = writtenSignature(draft_);
        const ThemeFeedback result = callbacks_.contributeAction(draft_);
        noteWritten(result, signature);
        setFeedback(result);
    });
    confirmation_ = alert;
    alert->open();
}

// MARK: Leaving

QString ThemeEditorView::writtenSignature(const ThemeDraft& draft) {
    // The kind is added at the end so that a change of theme type alone makes two signatures
    // differ.
    return draft.meaningfulSignature() + QLatin1Char('|') + rawValue(draft.kind);
}

void ThemeEditorView::noteWritten(const ThemeFeedback& feedback, const QString& signature) {
    // Feedback of the info kind counts as written too; an error keeps the old signature, so the
    // edits still count as unsaved.
    if (feedback.kind != ThemeFeedbackKind::error) writtenSignature_ = signature;
}

// Compares signatures rather than counting edits, so a change that is taken back leaves nothing
// unsaved.
bool ThemeEditorView::hasUnsavedChanges() const { return writtenSignature(draft_) != writtenSignature_; }

void ThemeEditorView::requestCancel() {
    // A second Escape must not stack another question, and leaving has to wait while the
    // contribution alert is open or a capture runs.
    if (discardQuestion_ || confirmation_ || capturingThumbnail_) return;
    if (!hasUnsavedChanges()) {
        if (callbacks_.cancelAction) callbacks_.cancelAction(draft_);
        return;
    }
    auto* question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Discard Changes?"),
                                     QStringLiteral("Discard the changes to this theme?"), QMessageBox::NoButton, this);
    question->setInformativeText(QStringLiteral("The changes made since the theme was last saved are lost."));
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* keep = question->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    QPushButton* discard = question->addButton(QStringLiteral("Discard Changes"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardChanges"));
    // Escape or Return again keeps the work: only a deliberate choice drops it.
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    // Keep Editing, which Escape stands for as well, leaves draft and form as they were.
    // Discarding goes to cancelAction, just as the unchanged case above does without asking.
    connect(question, &QMessageBox::finished, this, [this, question, discard] {
        if (question->clickedButton() == discard && callbacks_.cancelAction) callbacks_.cancelAction(draft_);
    });
    discardQuestion_ = question;
    question->open();
}

}  // namespace lumivex
