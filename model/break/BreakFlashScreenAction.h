#pragma once

#include "model/break/BreakAction.h"
#include "model/break/FlashScreenAction.h"

#include <QByteArray>

#include <optional>

namespace lumivex {

class BreakFlashScreenAction : public BreakKindAction<Break::FlashScreenAction> {
public:
    using BreakKindAction::BreakKindAction;
    static QString bridgeClassName() { return QStringLiteral("BreakFlashScreenAction"); }

    qint64 milliseconds() const { return model().milliseconds; }
    // The options sent with the flash request; nullopt when the action cannot be encoded.
    std::optional<QByteArray> flashJSON() const { return model().flashJSON(); }
    // The flash length in seconds.
    double timeInterval() const { return static_cast<double>(model().milliseconds) / 1000.0; }
};

}  // namespace lumivex
