/*
 * Backs the two system() factories with Qt's own generators, each factory handing out one shared
 * instance that is built on first use.
 */
#include "platform/RandomSource.h"
#include "platform/UuidSource.h"

#include <QRandomGenerator>

#include <limits>

namespace lumivex {

namespace {

class SystemRandomSource final : public RandomSource {
public:
    quint64 uniform(quint64 upperBound) override {
        auto* generator = QRandomGenerator::system();
        // bounded() excludes its bound, so the full range is drawn whole.
        if (upperBound == std::numeric_limits<quint64>::max()) return generator->generate64();
        // The caller's bound is inclusive: uniform(5) asks for bounded(6), which answers 0 to 5.
        // For the largest bound the + 1 would wrap to 0.
        return generator->bounded(upperBound + 1);
    }
};

class SystemUuidSource final : public UuidSource {
public:
    QUuid make() override { return QUuid::createUuid(); }
};

}  // namespace

std::shared_ptr<RandomSource> RandomSource::system() {
    static const auto source = std::make_shared<SystemRandomSource>();
    return source;
}

std::shared_ptr<UuidSource> UuidSource::system() {
    static const auto source = std::make_shared<SystemUuidSource>();
    return source;
}

}  // namespace lumivex
