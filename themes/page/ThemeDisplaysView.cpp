/*
 * A scrolling strip holds one tile for each screen of the model, and a click on a tile selects its
 * screen there. A change of the screens builds the whole strip anew, while a change of selection,
 * displays or themes only refreshes the tiles in place. A tile's refresh updates its child
 * widgets, and its paintEvent draws the backing, the focus ring and the name around them. The size
 * hint, the refresh and the painting share the same constants and must change together.
 */
#include "themes/page/ThemeDisplaysView.h"

#include "model/break/Display.h"
#include "themes/page/ThemeThumbnail.h"
#include "themes/page/ThemesPageLibrary.h"
#include "themes/page/ThemesPageModel.h"
#include "themes/page/ThemesPageSymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {
constexpr int tilePadding = 4;
constexpr int nameHeight = 18;
}

ThemeDisplayTile::ThemeDisplayTile(const ScreenDescription& screen, const QString& title, ThemesPageModel* model,
                                   QWidget* parent)
    : QAbstractButton(parent), screen_(screen), model_(model) {
    setObjectName(QStringLiteral("displayTile ") + screen.name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tr("Choose the display whose themes and background you want to configure."));
    setText(title);
    setAccessibleName(text());
    box_ = new QWidget(this);
    // The box covers most of the tile, so it lets the mouse through for clicks to reach the button
    // below.
    box_->setAttribute(Qt::WA_TransparentForMouseEvents);
    new QHBoxLayout(box_);
    box_->layout()->setContentsMargins(0, 0, 0, 0);
    box_->layout()->setSpacing(0);
    connect(this, &QAbstractButton::clicked, this, [this] { model_->selectScreen(screen_); });
    refresh();
}

// The floor of 1 for the height keeps a screen with an empty geometry from dividing by zero.
double ThemeDisplayTile::aspect() const {
    const int height = screen_.geometry.height();
    return double(screen_.geometry.width()) / (height <= 1 ? 1.0 : double(height));
}

// A 1920 by 1080 screen has an aspect of 1.78, so its box is 176 wide and the tile 184 by 125, or
// wider when the name needs more room.
QSize ThemeDisplayTile::sizeHint() const {
    const int boxWidth = int(std::lround(aspect() * boxHeight));
    return {std::max(boxWidth + 2 * tilePadding, fontMetrics().horizontalAdvance(text()) + 8),
            boxHeight + 2 * tilePadding + nameHeight};
}

// Rebuilds the box's children only when the names shown have changed, and otherwise reuses the
// thumbnails. The themes, sizes and selection are brought up to date on each call.
void ThemeDisplayTile::refresh() {
    const auto info = Break::Display::screenInfo(screen_);
    const auto display = model_->breakItem()->display(info.screenID, info.uuid);
    // No display for this screen in the break counts as no themes, which leads to the placeholder.
    const QStringList names = display ? display->allThemeNames() : QStringList();
    const bool selected = info.screenID == model_->selectedScreenID();
    const QList<LibraryTheme> library = model_->library() ? model_->library()->themes() : QList<LibraryTheme>();

    const int boxWidth = int(std::lround(aspect() * boxHeight));
    box_->setGeometry(tilePadding, tilePadding, boxWidth, boxHeight);
    const QStringList shown = names.mid(0, maximumSlices);
    // On the first call both name lists may be empty and so equal; without this check the
    // placeholder would never be made.
    const bool built = shown.isEmpty() ? placeholder_ != nullptr : slices_.size() == shown.size();
    if (shown != shownNames_ || !built) {
        qDeleteAll(slices_);
        slices_.clear();
        delete placeholder_;
        placeholder_ = nullptr;
        if (shown.isEmpty()) {
            auto* symbol = new QLabel(box_);
            symbol->setAlignment(Qt::AlignCenter);
            setThemesPageSymbol(symbol, QStringLiteral("display"));
            box_->layout()->addWidget(symbol);
            placeholder_ = symbol;
        }
        for (int i = 0; i < shown.size(); ++i) {
            auto* slice = new ThemeThumbnail(std::nullopt, ThemeThumbnail::ContentMode::fill, box_);
            box_->layout()->addWidget(slice);
            slices_.append(slice);
        }
        shownNames_ = shown;
    }
    // Each slice is an equal part of the box: a quarter once there are four names or more.
    const int sliceWidth = int(std::lround(aspect() * boxHeight / std::min<qsizetype>(std::max<qsizetype>(names.size(), 1), maximumSlices)));
    // The names in shown and the slices run in step. A name the library does not have keeps its
    // slice, with no theme set on it. On the 176 wide box, two names give slices of 88 and six
    // names give four slices of 44.
    for (int i = 0; i < slices_.size(); ++i) {
        std::optional<LibraryTheme> theme;
        for (const auto& candidate : library)
            if (candidate.name == shown[i]) {
                theme = candidate;
                break;
            }
        slices_[i]->setTheme(theme);
        slices_[i]->setFixedSize(sliceWidth, boxHeight);
    }
    // Only the backing painted by the tile itself depends on the selection, so a repaint is asked
    // for only when that changes.
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
    updateGeometry();
}

void ThemeDisplayTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The backing reaches the padding's width beyond the box on every side: a box of 176 by 99 at
    // (4, 4) gets one of 184 by 107 at (0, 0). The name starts right below, at y 107.
    const QRectF back = QRectF(box_->geometry()).adjusted(-tilePadding, -tilePadding, tilePadding, tilePadding);
    QColor fill = selected_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
    fill.setAlphaF(selected_ ? 0.25f : 0.1f);
    QPainterPath path;
    path.addRoundedRect(back, 8, 8);
    painter.fillPath(path, fill);
    // The tile is a button to the keyboard too (Space chooses its screen): a ring shows it has it.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(path);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, boxHeight + 2 * tilePadding, width(), nameHeight), Qt::AlignCenter, text());
}

ThemeDisplaysView::ThemeDisplaysView(ThemesPageModel* model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName(QStringLiteral("displayPicker"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A tile's full height of 125 plus 24 makes 149, which matters because the vertical scroll bar
    // is off.
    setFixedHeight(ThemeDisplayTile::boxHeight + 2 * tilePadding + nameHeight + 24);
    connect(model_, &ThemesPageModel::screensChanged, this, &ThemeDisplaysView::rebuild);
    // The lambda reads tiles_ when it runs, so these connections stay good after a rebuild has
    // replaced the tiles.
    const auto refreshTiles = [this] {
        for (auto* tile : tiles_) tile->refresh();
    };
    connect(model_, &ThemesPageModel::selectionChanged, this, refreshTiles);
    connect(model_, &ThemesPageModel::displaysChanged, this, refreshTiles);
    connect(model_, &ThemesPageModel::themesChanged, this, refreshTiles);
    rebuild();
}

void ThemeDisplaysView::rebuild() {
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 0, 12, 0);
    // This stretch and the one after the tiles keep them centred while the strip is narrower than
    // the view.
    row->addStretch();
    // setWidget below deletes the old strip and the tiles in it, so their pointers are dropped
    // first.
    tiles_.clear();
    const QList<ScreenDescription> screens = model_->screens();
    const QStringList titles = tileTitles(screens);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        auto* tile = new ThemeDisplayTile(screens[i], titles[i], model_, strip);
        row->addWidget(tile, 0, Qt::AlignBottom);
        tiles_.append(tile);
    }
    row->addStretch();
    // The scroll area takes ownership of the strip here, once its layout is filled.
    setWidget(strip);
}

// Collects all names first, since whether one is unique depends on the others. "Panel", "panel"
// and "Beamer" become "Screen 1", "Screen 2" and "Beamer". The count includes the name itself,
// hence the test for more than one.
QStringList ThemeDisplaysView::tileTitles(const QList<ScreenDescription>& screens) {
    QStringList names;
    for (const auto& screen : screens) names << Screens::localizedName(screen).trimmed();
    QStringList titles;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Names compare as a person reads them: "screen" and "Screen" are alike. A display server
        // that calls its one screen "screen" has given it no name at all.
        const bool alike = names[i].isEmpty() || names[i].compare(QLatin1String("screen"), Qt::CaseInsensitive) == 0 ||
                           std::count_if(names.cbegin(), names.cend(), [&](const QString& other) {
                               return other.compare(names[i], Qt::CaseInsensitive) == 0;
                           }) > 1;
        titles << (alike ? tr("Screen %1").arg(i + 1) : names[i]);
    }
    return titles;
}

}  // namespace lumivex
