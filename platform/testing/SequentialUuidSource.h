/*
 * Turns a counter into UUIDs, raised before use and padded to twelve decimal digits, so the tenth
 * one ends in 000000000010.
 */
#pragma once

#include "platform/UuidSource.h"

#include <QString>

namespace lumivex::testkit {

// 00000000-0000-0000-0000-000000000001, ...002, and so on.
class SequentialUuidSource final : public UuidSource {
public:
    QUuid make() override {
        return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(++count_, 12, 10, QLatin1Char('0')));
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace lumivex::testkit
