/*
 * Exposes a break's sound action to the older layer, turning the source into a number and passing
 * the remaining values through as they are. Optional values keep the difference between unset and
 * empty.
 */
#pragma once

#include "model/break/BreakAction.h"
#include "model/break/SoundAction.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace lumivex {

// Sources cross as their codes (0, 1, 2, 3, 4, 10, ... 50); an unknown code becomes none.
class BreakSoundAction : public BreakKindAction<Break::SoundAction> {
public:
    using BreakKindAction::BreakKindAction;
    static QString bridgeClassName() { return QStringLiteral("BreakSoundAction"); }

    qint64 source() const { return Break::SoundAction::sourceCode(model().source); }
    void setSource(qint64 code) {
        // The lookup gives no value for a code outside the list, and value_or turns that into
        // none: 7, which lies between 4 and 10, selects no source instead of raising an error.
        model().source = Break::SoundAction::sourceFromCode(code).value_or(Break::SoundAction::Source::none);
    }
    // The address goes through the model's own functions, whereas the neighbouring values are
    // plain fields.
    std::optional<QUrl> url() const { return model().url(); }
    void setUrl(const std::optional<QUrl>& value) { model().setUrl(value); }
    std::optional<QString> filename() const { return model().filename; }
    void setFilename(const std::optional<QString>& value) { model().filename = value; }
    std::optional<QString> musicName() const { return model().musicName; }
    void setMusicName(const std::optional<QString>& value) { model().musicName = value; }
    std::optional<QByteArray> musicBookmark() const { return model().musicBookmark; }
    void setMusicBookmark(const std::optional<QByteArray>& value) { model().musicBookmark = value; }
    double volume() const { return model().volume; }
    void setVolume(double value) { model().volume = value; }
    bool loops() const { return model().loops; }
    void setLoops(bool value) { model().loops = value; }
};

}  // namespace lumivex
