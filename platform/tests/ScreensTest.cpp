#include "platform/Screens.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using lumivex::ScreenDescription;
using lumivex::Screens;

namespace {

ScreenDescription screen(const QString& name, const QString& manufacturer = {}, const QString& model = {},
                         const QString& serial = {}, int occurrence = 1) {
    ScreenDescription description;
    description.name = name;
    description.manufacturer = manufacturer;
    description.model = model;
    description.serialNumber = serial;
    description.occurrence = occurrence;
    return description;
}

}  // namespace

// Every break's display settings store these values, so they may never change: the expected ones were
// worked out outside this program (SHA-1 of the connector name, name-based UUID in our namespace).
TEST(Screens, DisplayNumbersAreTheKnownValues) {
    const struct {
        ScreenDescription screen;
        qint64 number;
    } cases[] = {
        {screen("DP-1"), 3353203995},
        {screen("HDMI-A-0"), 2445487403},
        {screen("eDP-1"), 615037334},
        {screen("DP-1", {}, {}, {}, 2), 2415095312},  // a second screen named "DP-1"
        // The monitor does not change the number: it belongs to the connector.
        {screen("DP-1", "DEL", "DELL U2720Q", "CN0ABC123"), 3353203995},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Screens::displayNumber(c.screen), c.number) << c.screen.name.toStdString() << " #" << c.screen.occurrence;
}

TEST(Screens, DisplayUUIDsAreTheKnownValues) {
    const QString dellUUID = "7B0EEF8E-90C1-587D-B94E-A66F24AE4518";
    const struct {
        const char* what;
        ScreenDescription screen;
        QString uuid;
    } cases[] = {
        {"serial number", screen("DP-1", "DEL", "DELL U2720Q", "CN0ABC123"), dellUUID},
        {"the same monitor on another connector", screen("HDMI-A-0", "DEL", "DELL U2720Q", "CN0ABC123"), dellUUID},
        {"padding around the EDID texts", screen("DP-1", " DEL ", "DELL U2720Q ", " CN0ABC123"), dellUUID},
        {"serial number only", screen("DP-1", {}, {}, "SN42"), "DF05A0C4-E514-5AE5-8096-6712E2D1CEDF"},
        {"no serial number", screen("DP-1", "DEL", "DELL U2720Q"), "79AF9690-17E7-5073-BC00-2E20BBD6A34E"},
        // Two identical monitors without serial numbers on one repeated connector name stay apart.
        {"a second identical monitor", screen("DP-1", "DEL", "DELL U2720Q", {}, 2),
         "C763FA10-B1CB-5A58-84A0-266E2BB4DD9F"},
        {"connector only", screen("HDMI-A-0"), "357B27F1-62F5-550B-BDA1-E764A694FF84"},
    };
    for (const auto& c : cases) EXPECT_EQ(Screens::displayUUID(c.screen), c.uuid) << c.what;
    EXPECT_EQ(Screens::displayUUID(ScreenDescription{}), std::nullopt);
}

TEST(Screens, OccurrencesCountRepeatedConnectorNamesInOrder) {
    QList<ScreenDescription> list{screen(":0.0"), screen("DP-1"), screen(":0.0"), screen(":0.0", {}, {}, {}, 7)};
    Screens::numberOccurrences(list);
    QList<int> occurrences;
    for (const ScreenDescription& s : list) occurrences.append(s.occurrence);
    EXPECT_EQ(occurrences, (QList<int>{1, 1, 2, 3}));
}
