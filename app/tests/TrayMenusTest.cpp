// The General pane's "Tray picture" and "Tray title" menus, the user's way: each item chosen in the
// pane, then what the tray item shows (its picture, and its title heading the tool tip).
#include "app/PieImageFactory.h"
#include "app/SchedulerControlAdapter.h"
#include "app/StatusItem.h"
#include "core/ColorComponents.h"
#include "core/Interval.h"
#include "core/widgets/SymbolIcons.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsOptions.h"
#include "settings-ui/GeneralDetailController.h"
#include "settings-ui/SettingsSplitViewController.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QApplication>
#include <QComboBox>

#include <algorithm>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

QImage pixels(const QIcon& icon) {
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether `picture` is the shape of `model` (the same transparency) in one ink: `ink`, or any grey.
bool sameShapeIn(const QImage& picture, const QImage& model, std::optional<QColor> ink) {
    const QImage a = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage b = model.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) return false;
    const auto near = [](int x, int y) { return std::abs(x - y) <= 8; };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            if (!near(qAlpha(p), qAlpha(b.pixel(x, y)))) return false;
            // The colour of a nearly clear pixel is mostly rounding.
            if (qAlpha(p) < 64) continue;
            const bool inked = ink ? near(qRed(p), ink->red()) && near(qGreen(p), ink->green()) && near(qBlue(p), ink->blue())
                                   : near(qRed(p), qGreen(p)) && near(qGreen(p), qBlue(p));
            if (!inked) return false;
        }
    return true;
}

// Whether `picture` is the program's icon `model` (one colour and a white wedge) in one `ink` with
// its light part cut out: ink where the icon has its colour, clear where it is white or clear. The
// pixels that blend the two at the wedge's edges may be either.
bool keepsTheIconsShape(const QImage& picture, const QImage& model, const QColor& ink) {
    const QImage a = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage b = model.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) return false;
    const auto near = [](int x, int y) { return std::abs(x - y) <= 8; };
    // The icon's own colour is its least light opaque pixel.
    int darkest = 255;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (const QRgb m = b.pixel(x, y); qAlpha(m) == 255)
                darkest = std::min({darkest, qRed(m), qGreen(m), qBlue(m)});
    int coloured = 0, cut = 0;
    // The edge of the opposite lightness that keeps the picture seen on any bar, and where the ink
    // blends into it, is not its shape.
    const auto edge = [&ink](QRgb p) { return qAlpha(p) > 8 && std::abs(qGray(p) - qGray(ink.rgb())) > 40; };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb m = b.pixel(x, y);
            if (edge(p)) continue;
            // No ink where the icon is clear; where it is partly clear, the ink may blend into the edge.
            if (qAlpha(m) <= 8 && qAlpha(p) > 8) return false;
            if (qAlpha(m) < 250) continue;
            const int lightest = std::min({qRed(m), qGreen(m), qBlue(m)});
            if (lightest > 250) {
                if (qAlpha(p) > 8) return false;
                ++cut;
            } else if (lightest <= darkest + 8) {
                if (qAlpha(p) < 247 || !near(qRed(p), ink.red()) || !near(qGreen(p), ink.green()) ||
                    !near(qBlue(p), ink.blue()))
                    return false;
                ++coloured;
            }
        }
    return cut > 0 && coloured > 0;
}

// How many opaque pixels of the picture are drawn in (about) this grey: its ink, where the edge
// around it has the opposite lightness.
int pixelsInGrey(const QImage& picture, int grey) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb p = image.pixel(x, y); qAlpha(p) >= 250 && std::abs(qGray(p) - grey) <= 10) ++count;
    return count;
}

// Two breaks with labels of their own: Micro comes next, Normal was done last.
class TrayMenus : public ::testing::Test {
protected:
    void SetUp() override {
        f.h.scheduler->settings()->options()->setShowDockIcon(true);
        f.h.scheduler->settings()->options()->setShowStatusMenu(true);
        configure(QStringLiteral("Micro"), 2, 0.6);
        configure(QStringLiteral("Normal"), 15, 0.0);
        StatusItemServices services{f.h.clock, f.h.queue};
        services.trayAvailable = [] { return true; };
        item = std::make_unique<StatusItem>(std::make_shared<SchedulerControlAdapter>(f.h.scheduler, false), services);
        item->showHide(true);
        f.sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("generalDetail"), nullptr);
        f.settle();
        pane = qobject_cast<GeneralDetailController*>(f.open().detailContainer()->currentViewController());
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(item->trayIcon(), nullptr);
    }

    // Picks the item by its title, as a click in the open menu does.
    static void choose(QComboBox* menu, const QString& title) {
        const int index = menu->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        menu->setCurrentIndex(index);
        emit menu->activated(index);
    }

    // The pane's delayed save runs, the settings are written, and the tray refreshes at the next
    // second with the breaks where the test wants them.
    void refresh() {
        f.h.advance(1.0);
        f.h.scheduler->saveSettings();
        const Date now = f.h.now();
        auto& micro = *f.bridge(QStringLiteral("Micro"))->document()->state()->dates();
        auto& normal = *f.bridge(QStringLiteral("Normal"))->document()->state()->dates();
        micro.nextDue = now.addingTimeInterval(1500);
        micro.lastDone = now.addingTimeInterval(-7200);
        normal.nextDue = now.addingTimeInterval(3600);
        normal.lastDone = now.addingTimeInterval(-300);
        item->updateForBreaks(f.h.scheduler->breaks());
    }

    // The tray shows its title as the first line of the tool tip; without one it opens with the name.
    QString shownTitle() const {
        const QString first = item->trayIcon()->toolTip().section(QLatin1Char('\n'), 0, 0);
        return first == QStringLiteral("Lumivex") ? QString() : first;
    }
    QImage shownPicture() const { return pixels(item->trayIcon()->icon()); }
    void configure(const QString& name, double minutes, double hue) {
        const auto& model = *f.bridge(name)->document();
        model.schedule()->setDurationInterval(std::make_shared<Interval>(qint64(minutes * 60), Interval::Units::second));
        model.info()->setLabel(ColorComponents(hue, 0.9, 0.8, 1.0));
    }
    QImage label(const QString& name) {
        return pixels(QIcon(QPixmap::fromImage(PieImageFactory::shared().imageFor(*f.bridge(name)->document()))));
    }

    void TearDown() override {
        item.reset();
        fixture.reset();
        // The pane shown first was let go when General was chosen: it goes now, with the scheduler
        // it holds, not in a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<SettingsFixture> fixture =
        std::make_unique<SettingsFixture>(QStringList{QStringLiteral("Normal"), QStringLiteral("Micro")});
    SettingsFixture& f = *fixture;
    std::unique_ptr<StatusItem> item;
    GeneralDetailController* pane = nullptr;

};

TEST_F(TrayMenus, everyTitleShowsWhatItsItemSays) {
    choose(pane->statusIconPopup(), QStringLiteral("Label of the next break"));
    struct Case {
        const char* item;
        const char* shown;
    };
    // Now is 10:00; Micro (2 minutes) is due at 10:25, Normal (15 minutes) was done at 9:55.
    const Case cases[] = {
        {"None", ""},
        {"Time to the next break (12m)", "25m"},
        {"Time to the next break (12:34)", "24:59"},
        {"Start time of the next break", "10:25 AM"},
        {"Finish time of the next break", "10:27 AM"},
        {"Duration of the next break", "02:00"},
        {"Time since the last break (12m)", "5m"},
        {"Time since the last break (12:34)", "05:00"},
        {"Finish time of the last break", "10:10 AM"},
        {"Duration of the last break", "15:00"},
    };
    ASSERT_EQ(pane->statusTitlePopup()->count(), int(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        choose(pane->statusTitlePopup(), QString::fromUtf8(c.item));
        refresh();
        EXPECT_EQ(shownTitle(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(pane->showStatusMenuCheck()->isChecked());
        EXPECT_TRUE(shownPicture() == label(QStringLiteral("Micro")));
    }
}

TEST_F(TrayMenus, everyPictureShowsWhatItsItemSays) {
    choose(pane->statusTitlePopup(), QStringLiteral("None"));
    const auto named = [](const char* name) { return pixels(StatusItem::iconNamed(QString::fromUtf8(name))); };
    // Symbols in the palette's text colour.
    const auto symbol = [](const char* name) { return pixels(StatusItem::iconNamed(QString::fromUtf8(name))); };
    struct Case {
        const char* item;
        QImage shown;
    };
    const Case cases[] = {
        {"Label of the next break", label(QStringLiteral("Micro"))},
        {"Label of the last break", label(QStringLiteral("Normal"))},
        {"Lumivex (colour)", named("Lumivex-color")},
        {"Lumivex (grey)", named("Lumivex-gray")},
        {"Lumivex (black)", named("Lumivex-mono")},
        {"Lumivex (white)", named("Lumivex-white")},
        {"Palm", named("LumivexPalmTemplate")},
        {"Beach umbrella", symbol("beach.umbrella.fill")},
        {"Tree", symbol("tree.fill")},
        {"Leaf", symbol("leaf.fill")},
        {"Sun on the horizon", symbol("sun.horizon.fill")},
        {"Cup and saucer", symbol("cup.and.saucer.fill")},
        {"Water waves", symbol("water.waves")},
        {"Pause", symbol("pause.circle.fill")},
        {"Walk", symbol("figure.walk")},
        {"Mixed cardio", symbol("figure.mixed.cardio")},
        {"Strength training", symbol("figure.strengthtraining.functional")},
        {"Flexibility", symbol("figure.flexibility")},
        {"Mind and body", symbol("figure.mind.and.body")},
        {"Cooldown", symbol("figure.cooldown")},
    };
    ASSERT_EQ(pane->statusIconPopup()->count(), int(std::size(cases)) + 1);
    QList<QImage> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        choose(pane->statusIconPopup(), QString::fromUtf8(c.item));
        refresh();
        // A picture without a title keeps the tray item.
        EXPECT_TRUE(pane->showStatusMenuCheck()->isChecked());
        EXPECT_TRUE(f.h.scheduler->settings()->options()->showStatusMenu());
        EXPECT_EQ(shownTitle(), QString());
        const QImage shown = shownPicture();
        EXPECT_FALSE(shown.isNull());
        EXPECT_TRUE(shown == c.shown) << "the tray shows another picture";
        EXPECT_FALSE(seen.contains(shown)) << "the picture of an item above";
        seen.append(shown);
    }
    // The grey picture is the colour one's shape in grey; black and white keep its wedge as a cut.
    EXPECT_TRUE(sameShapeIn(seen[3], seen[2], std::nullopt)) << "grey";
    EXPECT_TRUE(keepsTheIconsShape(seen[4], seen[2], QColor(Qt::black))) << "black";
    EXPECT_TRUE(keepsTheIconsShape(seen[5], seen[2], QColor(Qt::white))) << "white";

    // No picture: a tray item cannot be empty, so the program's icon stands in beside the title.
    choose(pane->statusTitlePopup(), QStringLiteral("Start time of the next break"));
    choose(pane->statusIconPopup(), QStringLiteral("None (the Lumivex icon)"));
    refresh();
    EXPECT_TRUE(shownPicture() == named("Lumivex-color"));
    EXPECT_EQ(shownTitle(), QStringLiteral("10:25 AM"));

    // With neither, the tray goes off; turned on again it shows the next break's label, and the
    // menu says so.
    choose(pane->statusTitlePopup(), QStringLiteral("None"));
    EXPECT_FALSE(pane->showStatusMenuCheck()->isChecked());
    EXPECT_FALSE(f.h.scheduler->settings()->options()->showStatusMenu());
    pane->showStatusMenuCheck()->click();
    EXPECT_TRUE(f.h.scheduler->settings()->options()->showStatusMenu());
    EXPECT_EQ(pane->statusIconPopup()->currentText(), QStringLiteral("Label of the next break"));
    refresh();
    EXPECT_TRUE(shownPicture() == label(QStringLiteral("Micro")));
}

// Symbol pictures are drawn in the palette's text colour, as symbolic icons are, and follow a new
// colour scheme at once: dark on a light panel, light on a dark one.
TEST_F(TrayMenus, symbolPicturesFollowTheLightOrDarkStyle) {
    const QPalette saved = QApplication::palette();
    QPalette light = saved;
    light.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    QPalette dark = saved;
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    QApplication::setPalette(light);
    choose(pane->statusTitlePopup(), QStringLiteral("None"));
    for (const char* picture : {"Leaf", "Palm", "Walk"}) {
        SCOPED_TRACE(picture);
        QApplication::setPalette(light);
        choose(pane->statusIconPopup(), QString::fromUtf8(picture));
        refresh();
        EXPECT_GE(pixelsInGrey(shownPicture(), 0x20), 10) << "a light panel";
        // The tray item follows the new scheme without waiting for a refresh.
        QApplication::setPalette(dark);
        QCoreApplication::processEvents();
        EXPECT_GE(pixelsInGrey(shownPicture(), 0xee), 10) << "a dark panel";
    }
    QApplication::setPalette(saved);
}

// A title stored as lastDoneDuration has no kind of its own: the pane and the tray show none.
TEST_F(TrayMenus, aStoredLastDoneDurationReadsAsNone) {
    f.h.scheduler->settings()->document()->options()->setStatusTitle(Settings::Options::StatusTitle::lastDoneDuration);
    pane->prepare();
    EXPECT_EQ(pane->statusTitlePopup()->currentText(), QStringLiteral("None"));
    refresh();
    EXPECT_EQ(shownTitle(), QString());
}

}  // namespace
}  // namespace lumivex
