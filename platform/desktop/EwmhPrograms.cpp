/*
 * Passes each question to the application source and copies the answer into a plain struct.
 */
#include "platform/desktop/EwmhPrograms.h"

#include "platform/desktop/EwmhApplicationSource.h"

namespace lumivex {

namespace {

std::optional<EwmhProgram> convert(const std::optional<RunningApplication>& application) {
    if (!application) return std::nullopt;
    // A program without a matching desktop entry arrives with an empty name rather than nullopt,
    // so callers have to check for both.
    return EwmhProgram{application->processIdentifier, application->executablePath.value_or(QString()),
                       application->localizedName};
}

}  // namespace

EwmhPrograms::EwmhPrograms(const QByteArray& displayName)
    : source_(std::make_unique<EwmhApplicationSource>(displayName)) {}

// Defined here because the unique_ptr needs the complete type to delete it, and the header only
// declares it.
EwmhPrograms::~EwmhPrograms() = default;

std::optional<EwmhProgram> EwmhPrograms::front() const { return convert(source_->frontApplication()); }

std::optional<EwmhProgram> EwmhPrograms::program(qint64 processIdentifier) const {
    return convert(source_->application(processIdentifier));
}

}  // namespace lumivex
