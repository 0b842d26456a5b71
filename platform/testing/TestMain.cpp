// Test entry point: every test case gets its own throw-away home and XDG folders,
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
#include <utility>

namespace {

void setFolder(const char* name, const QString& path) {
    QDir().mkpath(path);
    ::setenv(name, QFile::encodeName(path).constData(), 1);
}

// Gives the home and XDG folders of `base` to the process.
void useHome(const QString& base) {
    setFolder("HOME", base + QStringLiteral("/home"));
    setFolder("XDG_CONFIG_HOME", base + QStringLiteral("/home/.config"));
    setFolder("XDG_CACHE_HOME", base + QStringLiteral("/home/.cache"));
    setFolder("XDG_DATA_HOME", base + QStringLiteral("/home/.local/share"));
    setFolder("XDG_RUNTIME_DIR", base + QStringLiteral("/run"));
    QFile::setPermissions(base + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // No folder of its own for temporary files: socket paths made in there must stay short.
    ::setenv("TMPDIR", QFile::encodeName(base).constData(), 1);
}

// The cases of a suite share a process; each still starts with a home nobody wrote in.
class FreshHomePerCase : public ::testing::EmptyTestEventListener {
public:
    explicit FreshHomePerCase(QString root) : root_(std::move(root)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        useHome(root_ + QStringLiteral("/%1").arg(++count_));
    }

private:
    QString root_;
    int count_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/lumivex-XXXXXX"));
    if (!root.isValid()) return 2;
    const QString base = root.path();
    // A test that runs a program as another user makes that program's folders in here.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                          QFileDevice::ExeGroup;
    QFile::setPermissions(base, readable);
    // The application itself is made with a home of its own too; a shared temporary folder keeps
    // nothing once the root (or the runner's folder around it) is removed.
    useHome(base + QStringLiteral("/0"));
    QFile::setPermissions(base + QStringLiteral("/0"), readable);
    // The same language whatever the caller exported; a test run under another one names it.
    const char* language = std::getenv("LUMIVEX_TEST_LANG");
    ::setenv("LANG", language ? language : "C.UTF-8", 1);
    // Always UTC whatever the caller exported; a test that needs another zone pins it itself.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerCase(base));
    const int result = RUN_ALL_TESTS();
    // Every case skipped (a facility this machine lacks): the runner shows the suite as skipped.
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (result == 0 && unit->successful_test_count() == 0 && unit->skipped_test_count() > 0) return 77;
    return result;
}
