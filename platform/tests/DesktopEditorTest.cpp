/*
 * Checks which application is chosen to edit a file, and what happens when there is none or it
 * does not start. The fixture builds a small desktop environment in a temporary folder and points
 * four XDG variables at it, so the applications and defaults come from the entries written there.
 * The first test compares the chosen command and the editor's name per file type. The second
 * passes its own launch and reveal callbacks to openForEditing, so no program is started and the
 * calls can be counted.
 */
#include "platform/DesktopEditor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace DesktopEditor = lumivex::DesktopEditor;

namespace {

// Every XDG folder inside a temporary tree: two editors, one of which the user's mimeapps.list
// names for shell scripts.
class DesktopEditorFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The index ties three arrays together: variables[i] is saved in saved[i] and pointed at
    // folders[i] in SetUp, so their order has to match.
    const char* variables[4] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    QByteArray saved[4];

    void SetUp() override {
        const QString folders[4] = {"/config", "/etc", "/data", "/system"};
        // The folder has to exist before the link below is made in it, since QFile::link does not
        // create parent folders.
        QDir().mkpath(dir.path() + "/system");
        // Has to run before the loop changes XDG_DATA_HOME and XDG_DATA_DIRS; afterwards the
        // lookup would search the temporary tree and miss the system's MIME folders.
        const QStringList systemMime = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "mime",
                                                                 QStandardPaths::LocateDirectory);
        for (int i = 0; i < 4; ++i) {
            saved[i] = qgetenv(variables[i]);
            qputenv(variables[i], QFile::encodeName(dir.path() + folders[i]));
        }
        // The types of files still come from the system's MIME database.
        for (const QString& system : systemMime)
            if (QFile::link(system, dir.path() + "/system/mime")) break;
        // The field codes %F and %i must not reach the command: for notes.txt the result is
        // editor, --new and the file's path.
        write("data/applications/editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor --new %F %i\nMimeType=text/plain;\n");
        write("system/applications/scripts.desktop",
              "[Desktop Entry]\nType=Application\nName=Script Editor\nExec=scripts %u\n"
              "MimeType=application/x-shellscript;\n");
        write("config/mimeapps.list", "[Default Applications]\napplication/x-shellscript=scripts.desktop;\n");
    }
    void TearDown() override {
        for (int i = 0; i < 4; ++i) qputenv(variables[i], saved[i]);
    }
    QString write(const QString& relative, const QByteArray& content) {
        const QString path = dir.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // function returns the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};

TEST_F(DesktopEditorFixture, OnlyTextFilesOpenAndInTheApplicationOfTheirType) {
    struct Case {
        const char* file;
        QByteArray content;
        QStringList command;  // the program and its arguments before the file; empty for none
        const char* editor;
    };
    // The ELF literal is split after \x7f because E is a hex digit and would be read as part of
    // the escape. The length of 16 is given since the content holds zero bytes, at which a plain
    // conversion from the literal would stop. No execute permission is set on it, so the refusal
    // cannot rest on that.
    const Case cases[] = {
        {"notes.txt", "hello\n", {"editor", "--new"}, "Editor"},
        // The user's default for the script's own type wins over the text editor it inherits.
        {"check.sh", "#!/bin/sh\necho true\n", {"scripts"}, "Script Editor"},
        // An executable program and a desktop entry would run instead of opening.
        {"program", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16), {}, ""},
        {"launcher.desktop", "[Desktop Entry]\nExec=rm -rf ~\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = write(QStringLiteral("files/") + c.file, c.content);
        const auto command = DesktopEditor::editCommand(path);
        if (c.command.isEmpty()) {
            EXPECT_FALSE(command.has_value());
        } else {
            ASSERT_TRUE(command.has_value());
            EXPECT_EQ(*command, c.command + QStringList{QFileInfo(path).absoluteFilePath()});
        }
        EXPECT_EQ(DesktopEditor::editorName(path), QString::fromUtf8(c.editor));
    }
    EXPECT_FALSE(DesktopEditor::editCommand(dir.path() + "/files/missing.txt").has_value());
}

TEST_F(DesktopEditorFixture, WhatCannotBeOpenedIsRevealed) {
    const QString text = write("files/notes.txt", "hello\n");
    const QString program = write("files/program", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16));
    QStringList launched;
    QStringList revealed;
    const auto reveal = [&](const QString& folder) { revealed << folder; };
    const auto launchOk = [&](const QString& p, const QStringList& a) {
        launched << p + ' ' + a.join(' ');
        return true;
    };
    const auto launchFails = [](const QString&, const QStringList&) { return false; };

    EXPECT_TRUE(DesktopEditor::openForEditing(text, launchOk, reveal));
    EXPECT_EQ(launched, QStringList{"editor --new " + QFileInfo(text).absoluteFilePath()});
    EXPECT_TRUE(revealed.isEmpty());

    EXPECT_FALSE(DesktopEditor::openForEditing(text, launchFails, reveal));
    EXPECT_FALSE(DesktopEditor::openForEditing(program, launchOk, reveal));
    // Still 1 from the first call: launchFails records nothing, and the program is turned away
    // before launchOk is called.
    EXPECT_EQ(launched.size(), 1) << "an executable is never handed to an application";
    // Two entries, one for the launch that failed and one for the refused program; both files are
    // in the same folder.
    EXPECT_EQ(revealed, QStringList(2, QFileInfo(text).absolutePath()));
}

}  // namespace
