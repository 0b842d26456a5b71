/*
 * Checks a script file's owner and mode bits before it is run, giving the first reason for
 * refusal.
 */
#include "platform/ScriptRunner.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {

bool ScriptRunner::isSafeToRun(const QString& path, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    struct stat info {};
    // stat() follows links, so the target's owner and mode count. Mode 0755 passes and 0775 is
    // refused.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return refuse(QStringLiteral("the script cannot be read"));
    if (info.st_uid != ::geteuid()) return refuse(QStringLiteral("the script belongs to another user"));
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return refuse(QStringLiteral("other users may change the script"));
    return true;
}

}  // namespace lumivex
