#pragma once

#include <functional>
#include <memory>

namespace lumivex {

// How the break store asks the application to rebuild the breaks part of its File menu after every
// change of its list. The application shell connects its menu code at launch; until then a rebuild
// request does nothing.
class FileMenuHook {
public:
    using Callback = std::function<void()>;

    // The program's hook.
    static std::shared_ptr<FileMenuHook> shared();

    // An empty callback disconnects.
    void setRebuildFileMenu(Callback callback) { callback_ = std::move(callback); }
    bool isConnected() const { return static_cast<bool>(callback_); }
    void rebuildFileMenu() const {
        if (callback_) callback_();
    }

private:
    Callback callback_;
};

}  // namespace lumivex
