/*
 * Creates the hook on the first call and returns it thereafter.
 */
#include "model/break/FileMenuHook.h"

namespace lumivex {

std::shared_ptr<FileMenuHook> FileMenuHook::shared() {
    static const std::shared_ptr<FileMenuHook> hook = std::make_shared<FileMenuHook>();
    return hook;
}

}  // namespace lumivex
