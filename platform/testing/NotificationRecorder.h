#pragma once

#include "platform/Observation.h"

#include <QStringList>

namespace lumivex::testkit {

// The properties an observable object announces, in order, while the recorder lives.
struct NotificationRecorder {
    explicit NotificationRecorder(const Observable& object)
        : token(object.observe([this](const QString& property) { properties.append(property); })) {}
    QStringList properties;
    ObservationRegistrar::Token token;
};

}  // namespace lumivex::testkit
