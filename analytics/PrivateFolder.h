#pragma once

#include <QString>

#include <optional>

namespace lumivex {

// Creates the folder and its missing parents, each with mode 0700; an existing folder is fine.
// The error text when it cannot.
std::optional<QString> makePrivateFolder(const QString& path);

}  // namespace lumivex
