#pragma once

#include "platform/Clock.h"

#include <QString>

#include <memory>

namespace lumivex {

// The user's Trash: items moved there can be put back from the file manager.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the item (a file, a link or a whole folder) into the Trash. On success answers true and
    // sets resultingPath to where the item now lies. On failure answers false, sets error and leaves
    // the item where it was.
    virtual bool trashItem(const QString& path, QString* resultingPath = nullptr, QString* error = nullptr) = 0;

    // The user's home trash (a FreedesktopTrash at its default place).
    static std::shared_ptr<Trash> standard();
};

// The freedesktop.org Trash layout: an item goes to "<trash>/files/<name>", and
// "<trash>/info/<name>.trashinfo" records its original path and the time it was trashed, which is
// what file managers read to list and restore it. Names already in use get " 2", " 3", ... before
// their extension. Only items on the same file system as the trash folder can be trashed.
class FreedesktopTrash final : public Trash {
public:
    // An empty trashPath means the home trash, "$XDG_DATA_HOME/Trash" (read at each call).
    explicit FreedesktopTrash(QString trashPath = {}, std::shared_ptr<Clock> clock = Clock::system());

    QString trashPath() const;
    bool trashItem(const QString& path, QString* resultingPath = nullptr, QString* error = nullptr) override;

private:
    const QString trashPath_;
    const std::shared_ptr<Clock> clock_;
};

}  // namespace lumivex
