#pragma once

#include "themes/ThemeDraft.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <variant>

namespace lumivex {

inline constexpr int thumbnailWidth = 800;
inline constexpr int thumbnailHeight = 450;

// The stored thumbnail of a framed snapshot: 800 × 450 pixels, the snapshot scaled over the
// background (30 % grey unless given; so a transparent page is not stored transparent), as PNG; or
// the error feedback.
std::variant<QByteArray, ThemeFeedback> thumbnailPNGData(const QImage& snapshot,
                                                         const QColor& background = QColor(0x4D, 0x4D, 0x4D));

}  // namespace lumivex
