#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace lumivex::testkit {

// The rule for a document that lost part of what it held when it was read: before its file is
// first written over, the bytes it was read from are kept as `backup`, and later saves make no
// further copies.
//
// Writes `original` to `file` (making its folder), runs `firstSave` (reads the file and writes it
// back), checks that `backup` holds `original` and `file` no longer does, then runs `laterSave`
// (changes something and saves again) and checks that no file came or went beside either of them
// and the backup is as it was. Failures are reported as test failures.
void expectBackupBeforeFirstOverwrite(const QString& file, const QByteArray& original, const QString& backup,
                                      const std::function<void()>& firstSave,
                                      const std::function<void()>& laterSave);

}  // namespace lumivex::testkit
