// The theme editor's window, in each of its shapes, shows every control with text or a picture,
// asks only for symbols the program knows, and opens on its parent's screen.
#include "core/widgets/SymbolIcons.h"
#include "core/widgets/tests/Faces.h"
#include "themes/editor/ThemeEditorSheet.h"
#include "themes/editor/ThemeEditorView.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(ThemeEditorFaces, everyKindShowsAFaceForEachControl) {
    const QStringList unknownBefore = zarvo_unknownSymbolsAsked();
    QWidget parent;
    parent.resize(900, 640);
    parent.show();
    ThemeEditorCallbacks callbacks;
    callbacks.availableFontFamilies = [] { return QStringList{"DejaVu Sans"}; };
    QStringList faceless;
    for (ThemeKind kind : {ThemeKind::local, ThemeKind::website, ThemeKind::youtube, ThemeKind::image, ThemeKind::text}) {
        ThemeDraft draft;
        draft.kind = kind;
        draft.themeName = QStringLiteral("Calm");
        draft.imageNames = {QStringLiteral("a.png")};
        draft.texts = {QStringLiteral("Breathe")};
        ThemeEditorSheet sheet(draft, callbacks, &parent);
        sheet.show();
        QApplication::processEvents();
        faceless << testkit::facelessControls(&sheet, ThemeEditorView::kindTitle(kind));
        sheet.hide();
    }
    faceless.removeDuplicates();
    EXPECT_TRUE(faceless.isEmpty()) << faceless.join(QLatin1Char('\n')).toStdString();
    QStringList unknown = zarvo_unknownSymbolsAsked();
    unknown.removeIf([&](const QString& name) { return unknownBefore.contains(name); });
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QStringLiteral(", ")).toStdString();
}

TEST(ThemeEditorFaces, theEditorOpensOnItsParentsScreen) {
    QWidget parent;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A short window near the top: centring the taller editor on it would lift its title bar off the screen.
    parent.setGeometry(area.left() + 20, area.top() + 10, 500, 200);
    parent.show();
    ThemeEditorCallbacks callbacks;
    callbacks.availableFontFamilies = [] { return QStringList{"DejaVu Sans"}; };
    ThemeEditorSheet sheet(ThemeDraft{}, callbacks, &parent);
    sheet.show();
    QApplication::processEvents();
    EXPECT_GE(sheet.frameGeometry().top(), area.top());
    EXPECT_GE(sheet.frameGeometry().left(), area.left());
    if (sheet.height() <= area.height()) {
        EXPECT_LE(sheet.frameGeometry().bottom(), area.bottom());
    }
    sheet.hide();
}

}  // namespace
}  // namespace lumivex
