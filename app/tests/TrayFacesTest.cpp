// The tray's quick-commands menu shows every item with text or a picture, and every picture the
// tray icon can be set to is one the program has.
#include "app/StatusItem.h"
#include "app/StatusItemDisplay.h"
#include "app/tests/FakeScheduler.h"
#include "core/Interval.h"
#include "core/widgets/SymbolIcons.h"
#include "core/widgets/tests/Faces.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Options.h"
#include "platform/testing/ManualQueue.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

TEST(TrayFaces, theQuickCommandsAndEveryTrayPicture) {
    const QStringList unknownBefore = zarvo_unknownSymbolsAsked();
    auto queue = std::make_shared<ManualQueue>();
    auto scheduler = std::make_shared<FakeScheduler>();
    Break::State::setClock(queue->clock());
    for (const char* name : {"Micro", "Rest"}) {
        auto item = scheduler->add(QLatin1String(name));
        item->document()->state()->dates()->nextDue = queue->clock()->now().addingTimeInterval(100);
        item->document()->schedule()->setDurationInterval(std::make_shared<Interval>(300, Interval::Units::second));
    }
    scheduler->soundPlaying = true;
    StatusItem item(scheduler, {queue->clock(), queue});
    QMenu menu;
    item.quickActionsMenu(&menu);
    const QStringList faceless = facelessControls(&menu, QStringLiteral("quick commands"));
    EXPECT_TRUE(faceless.isEmpty()) << faceless.join(QLatin1Char('\n')).toStdString();

    for (const qint64 code : Settings::Options::statusIconCodes) {
        const auto image = StatusItemDisplay::appIcon(code);
        if (image.kind != StatusItemDisplay::Image::Kind::named) continue;
        // The item falls back to the program's icon, so only the unknown names below tell a miss.
        StatusItem::iconNamed(image.name);
    }
    QStringList unknown = zarvo_unknownSymbolsAsked();
    unknown.removeIf([&](const QString& name) { return unknownBefore.contains(name); });
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QStringLiteral(", ")).toStdString();
    Break::State::setClock(nullptr);
}

}  // namespace
}  // namespace lumivex::testkit
