/*
 * Builds a temporary home for scripts manager tests, with folders for the scripts, the shipped
 * resources and the group's files, and fakes for the host and the prompts. Managers made from one
 * fixture share its settings, clock and notification center, so an actions and a rules manager can
 * run side by side. Tests put files and dates in place first and then create a manager. A manager
 * calls back into the fixture for its folders, so the fixture must outlive it.
 */
#pragma once

#include "actions/ScriptsManager.h"
#include "actions/testing/FakeActionsHost.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/testing/ManualQueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace lumivex::testkit {

// A scripts folder in a temporary home, accepted by the settings, and its managers.
struct ScriptsFixture {
    // Comes first because the paths below are built from it; being destroyed last, it removes the
    // folder after the other members are gone.
    QTemporaryDir root;
    QString folder = root.path() + QStringLiteral("/Application Scripts/test");
    QString resources = root.path() + QStringLiteral("/resources");
    QString group = root.path() + QStringLiteral("/group");
    // Its clock serves both the settings and the managers, so a date a test stores is measured
    // against the same time.
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>(queue);
    std::shared_ptr<FakeActionsHost> host = std::make_shared<FakeActionsHost>();
    std::shared_ptr<FakeScriptsFolderPrompts> prompts = std::make_shared<FakeScriptsFolderPrompts>();
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(root.path() + QStringLiteral("/defaults.json"), queue->clock());
    int changes = 0;
    // Holds the observer whose callback writes to this object. As the last member it is destroyed
    // first.
    Subscription changed;

    // Without the folder, neither the directory nor the stored address exists, which is the
    // starting point for tests that obtain it.
    explicit ScriptsFixture(bool withFolder = true) {
        QDir().mkpath(resources);
        QDir().mkpath(group);
        if (withFolder) {
            QDir().mkpath(folder + QStringLiteral("/Break Actions"));
            host->storedScriptsURL = QUrl::fromLocalFile(folder);
        }
        changed = center->addObserver(ScriptsManager::changedNotificationName, [this](const Notification&) { ++changes; });
    }

    std::shared_ptr<ScriptsManager> manager(ScriptCatalogKind kind = ScriptCatalogKind::actions,
                                            std::shared_ptr<ScriptsDownloader> downloader = nullptr) {
        ScriptsManager::Services services;
        services.host = host;
        services.prompts = prompts;
        services.defaults = defaults;
        services.clock = queue->clock();
        services.center = center;
        services.downloader = std::move(downloader);
        services.resourceFolder = resources;
        // Reads the member when called, so a test may still change the path after creating the
        // manager.
        services.groupFolder = [this]() -> std::optional<QString> { return group; };
        services.defaultScriptsFolder = [this]() -> std::optional<QString> { return folder; };
        return std::make_shared<ScriptsManager>(kind, std::move(services));
    }

    // Writes a file in the scripts folder with the given mode.
    QString write(const QString& relative, const QByteArray& content, QFile::Permissions permissions =
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                      QFile::ReadOther | QFile::ExeOther) {
        const QString path = folder + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        // Set explicitly because the mode of a new file depends on the umask. The default is 0755,
        // so written files are executable.
        QFile::setPermissions(path, permissions);
        return path;
    }
};

}  // namespace lumivex::testkit
