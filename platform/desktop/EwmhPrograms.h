#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace lumivex {

class EwmhApplicationSource;

// A program with a window, as the window manager and /proc tell it.
struct EwmhProgram {
    qint64 processIdentifier = 0;
    QString executable;
    std::optional<QString> name;  // from its desktop entry
};

// The program in front, for code that speaks of programs in the workspace's terms. Kept in a
// file of its own: the application source's notion of a running application has the same name
// as the workspace's.
class EwmhPrograms {
public:
    explicit EwmhPrograms(const QByteArray& displayName = QByteArray());
    ~EwmhPrograms();

    std::optional<EwmhProgram> front() const;
    std::optional<EwmhProgram> program(qint64 processIdentifier) const;

private:
    std::unique_ptr<EwmhApplicationSource> source_;
};

}  // namespace lumivex
