/*
 * A dialog of fixed size shows one theme's details: the name on top, a scrolling column with the
 * thumbnail, description and a form of facts, and a button that closes it. Everything is built
 * once in the constructor from the dialog's own copy of the theme, so later changes to the library
 * do not show here. The form's value labels are found again by object name.
 */
#include "themes/page/ThemeInfoView.h"

#include "themes/page/ThemeThumbnail.h"

#include <QFormLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lumivex {

// The parameter has been moved from, so the body must read theme_ and not theme.
ThemeInfoView::ThemeInfoView(LibraryTheme theme, QWidget* parent) : QDialog(parent), theme_(std::move(theme)) {
    setObjectName(QStringLiteral("themeInfoView"));
    setFixedSize(440, 420);
    auto* stack = new QVBoxLayout(this);

    // Every text of the theme is shown as plain text: it comes from catalogs and users.
    title_ = new QLabel(theme_.name, this);
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = title_->font();
    // Scales the font the label already has, so the title follows the user's font size: 10 points
    // become 14.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    stack->addWidget(title_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    thumbnail_ = new ThemeThumbnail(theme_, ThemeThumbnail::ContentMode::fit, content);
    thumbnail_->setFixedSize(400, 225);
    column->addWidget(thumbnail_);
    description_ = new QLabel(theme_.info.comments, content);
    description_->setObjectName(QStringLiteral("description"));
    description_->setTextFormat(Qt::PlainText);
    // The horizontal scroll bar is off, so a long description has to wrap to be read in full.
    description_->setWordWrap(true);
    description_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(description_);

    auto* form = new QFormLayout;
    const ThemeInfo& info = theme_.info;
    // The type falls back from kind to type: an empty kind with the type "youtube" shows "Video".
    // The version is a formatted number and so never empty, which means its row is always present.
    const QList<std::pair<QString, QString>> rows = {
        {tr("Creator"), info.author.name},
        {tr("Original Site"), info.credits.url},
        {tr("Type"), typeName(info.kind.isEmpty() ? info.type : info.kind)},
        {tr("Version"), QLocale().toString(info.version)},
        {tr("Updated"), info.modified},
    };
    for (const auto& [label, value] : rows) {
        // A row with nothing to say is left out rather than shown empty.
        if (value.isEmpty()) continue;
        auto* valueLabel = new QLabel(value, content);
        valueLabel->setTextFormat(Qt::PlainText);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // valueLabel builds the same name to find this label, so the prefix must match in both
        // places.
        valueLabel->setObjectName(QStringLiteral("value ") + label);
        form->addRow(label, valueLabel);
    }
    column->addLayout(form);
    column->addStretch();
    scroll->setWidget(content);
    stack->addWidget(scroll, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    done_ = new QPushButton(tr("Done"), this);
    done_->setDefault(true);
    done_->setAutoDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(done_);
    stack->addLayout(bottom);
}

// Kinds and types share this table, so two raw values can read alike: "local" and "html5" both
// give "Web Page". An unknown value is returned as it is, and an empty one stays empty, which
// makes the constructor leave out the row.
QString ThemeInfoView::typeName(const QString& raw) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("local"), tr("Web Page")},   {QStringLiteral("website"), tr("Web Site")},
        {QStringLiteral("youtube"), tr("Video")},     {QStringLiteral("image"), tr("Images")},
        {QStringLiteral("text"), tr("Text")},         {QStringLiteral("html5"), tr("Web Page")},
    };
    return names.value(raw, raw);
}

// The label is the text shown in the form, so in a translated interface it must be the translated
// one. The answer is null for a row that was left out.
QLabel* ThemeInfoView::valueLabel(const QString& label) const {
    return findChild<QLabel*>(QStringLiteral("value ") + label);
}

}  // namespace lumivex
