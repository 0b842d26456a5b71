// Test entry point: every test process gets its own throw-away home and XDG folders,
// so no test touches the real home folder or another test's files.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QDir>
#include <QFile>

#ifdef LUMIVEX_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/lumivex-XXXXXX"));
    if (!root.isValid()) return 2;
    const QString base = root.path();
    // A test that runs a program as another user makes that program's folders in here.
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    const auto set = [&](const char* name, const QString& sub) {
        const QString path = base + sub;
        QDir().mkpath(path);
        ::setenv(name, QFile::encodeName(path).constData(), 1);
    };
    set("HOME", QStringLiteral("/home"));
    set("XDG_CONFIG_HOME", QStringLiteral("/home/.config"));
    set("XDG_CACHE_HOME", QStringLiteral("/home/.cache"));
    set("XDG_DATA_HOME", QStringLiteral("/home/.local/share"));
    set("XDG_RUNTIME_DIR", QStringLiteral("/run"));
    QFile::setPermissions(base + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Temporary files go in the throw-away root too, so a crashed test leaves nothing behind in the
    // shared temporary folder once the root (or the runner's folder around it) is removed. No folder
    // of its own: socket paths made in there must stay short.
    ::setenv("TMPDIR", QFile::encodeName(base).constData(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
    // Always UTC whatever the caller exported; a test that needs another zone pins it itself.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
