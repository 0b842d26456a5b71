#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace lumivex {

// One connected screen as the display server describes it.
struct ScreenDescription {
    QString name;          // the connector ("DP-1", "HDMI-A-0"); unique among the connected screens
    QString manufacturer;  // from the monitor's EDID; empty when it reports none
    QString model;
    QString serialNumber;
    QRect geometry;        // in the virtual desktop, device-independent pixels
    // Which of the screens with this connector name it is, from 1. Some setups (several X screens
    // of one server) give every screen the same name; the count keeps their identities apart.
    int occurrence = 1;

    bool operator==(const ScreenDescription&) const = default;
};

// The connected screens. The main program and the break helper both read screens through this and
// derive a screen's number and identifier with the functions below, so a break's display settings
// name the same screen in both programs.
class Screens {
public:
    virtual ~Screens() = default;

    // In the display server's order, each with its occurrence set.
    virtual QList<ScreenDescription> screens() const = 0;
    // The primary screen; none when it is not known or nothing is connected.
    virtual std::optional<ScreenDescription> mainScreen() const = 0;

    // A positive number for the screen, stable across runs while the screen stays on its connector:
    // the first four bytes of the SHA-1 of the connector name, read big-endian (the same number the
    // window helpers use for a screen), with "#<occurrence>" added to the name for a repeated one.
    // Numbers below 1 mean something else in a break's display list, so a hash of 0 is moved to 1.
    static qint64 displayNumber(const ScreenDescription& screen);
    // An identifier that follows the monitor itself: a name-based UUID (upper-case text) of its
    // manufacturer, model and serial number, or of its connector, manufacturer and model when it
    // reports no serial number. None when the screen reports nothing to tell it by.
    static std::optional<QString> displayUUID(const ScreenDescription& screen);
    // The name shown to the user: the monitor's model, else its connector name.
    static QString localizedName(const ScreenDescription& screen);
    // Sets the occurrence of each screen by counting repeated connector names in list order.
    static void numberOccurrences(QList<ScreenDescription>& screens);
};

}  // namespace lumivex
