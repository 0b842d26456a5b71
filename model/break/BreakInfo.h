#pragma once

#include "core/ColorComponents.h"
#include "model/break/BreakPartBridge.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace lumivex {

// The selector-based layer's face of a break's info. Every call reaches the break's current info,
// and setters go through the info's own, so they notify as it does (label on every assignment).
class BreakInfo : public BreakPartBridge {
public:
    using BreakPartBridge::BreakPartBridge;

    QString identifier() const;
    void setIdentifier(const QString& value);
    QString name() const;
    void setName(const QString& value);
    QString comments() const;
    void setComments(const QString& value);
    // A new bridge holding a copy of the label.
    std::shared_ptr<ColorComponentsBridge> label() const;
    // Copies the bridge's colour into the label.
    void setLabel(const ColorComponentsBridge& label);
    QVariant labelImage() const;
    void setLabelImage(const QVariant& image);
    bool labelAsPie() const;
    void setLabelAsPie(bool value);
};

}  // namespace lumivex
