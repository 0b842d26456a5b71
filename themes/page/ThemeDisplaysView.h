#pragma once

#include "platform/Screens.h"

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>

namespace lumivex {

class ThemeThumbnail;
class ThemesPageModel;

// One screen in the display picker: the screen's shape filled with the thumbnails of up to four
// of its display's themes (the "display" symbol when the break has no display for it), and its
// name underneath.
class ThemeDisplayTile final : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool selectedScreen READ isSelectedScreen)
public:
    static constexpr int boxHeight = 99;
    static constexpr int maximumSlices = 4;

    // The title is the screen's name among the others (see ThemeDisplaysView::tileTitles).
    ThemeDisplayTile(const ScreenDescription& screen, const QString& title, ThemesPageModel* model,
                     QWidget* parent = nullptr);

    const ScreenDescription& screen() const { return screen_; }
    bool isSelectedScreen() const { return selected_; }
    // The screen's width over its height (a height of 1 or less counts as 1).
    double aspect() const;
    QList<ThemeThumbnail*> slices() const { return slices_; }
    QWidget* box() const { return box_; }
    // The "display" symbol shown for a screen without themes; none otherwise.
    QWidget* placeholder() const { return placeholder_; }
    void refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScreenDescription screen_;
    ThemesPageModel* model_;
    bool selected_ = false;
    QWidget* box_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QList<ThemeThumbnail*> slices_;
    QStringList shownNames_;
};

// The strip of screen tiles on the Themes page; a click makes that screen the one being edited.
class ThemeDisplaysView final : public QScrollArea {
    Q_OBJECT
public:
    explicit ThemeDisplaysView(ThemesPageModel* model, QWidget* parent = nullptr);

    QList<ThemeDisplayTile*> tiles() const { return tiles_; }
    void rebuild();

    // What each tile is called, in the screens' order: the monitor's model, else its connector;
    // screens whose names would be alike (or that have none) are "Screen 1", "Screen 2"... by
    // their place in the list, so no two tiles read the same.
    static QStringList tileTitles(const QList<ScreenDescription>& screens);

private:
    ThemesPageModel* model_;
    QList<ThemeDisplayTile*> tiles_;
};

}  // namespace lumivex
