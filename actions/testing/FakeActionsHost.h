/*
 * Doubles for the host, the helper session and the folder prompts, with which a test sets the
 * answers beforehand and reads afterwards what was asked. The host hands out whichever sessions
 * the test has put into its fields, none by default. A session holds each reply back until the
 * test calls answer, whereas the prompts answer inside the call itself.
 */
#pragma once

#include "actions/ActionsHost.h"
#include "actions/ScriptsFolderPrompts.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex::testkit {

// A helper session that records its flash requests and answers when the test says so.
class FakeHelperFlashSession final : public HelperFlashSession {
public:
    void flashScreen(const QByteArray& flashJSON, Reply reply) override {
        requests.push_back(flashJSON);
        replies.push_back(std::move(reply));
    }
    void stop() override { ++stops; }
    // Answers the oldest waiting request, with success when no error is given. A request must be
    // waiting, since front on an empty vector is undefined. The reply leaves the list before it
    // runs, so a reply that sends another flash finds the list in order.
    void answer(std::optional<QString> error = std::nullopt) {
        auto reply = std::move(replies.front());
        replies.erase(replies.begin());
        reply(std::move(error));
    }

    std::vector<QByteArray> requests;
    std::vector<Reply> replies;
    int stops = 0;
};

class FakeActionsHost final : public ActionsHost {
public:
    bool logChanges() const override { return logging; }
    std::shared_ptr<HelperFlashSession> runningBreakSession() override { return running; }
    std::shared_ptr<HelperFlashSession> openTemporaryHelperSession() override {
        ++temporaryOpened;
        // Each opening returns the same session, so its requests and stops add up until the test
        // replaces it.
        return temporary;
    }
    std::optional<QUrl> scriptsURL() const override { return storedScriptsURL; }
    bool setScriptsURL(const QUrl& url) override {
        // Without settings nothing is stored and saves does not move, so a test can tell a refused
        // folder from a saved one.
        if (!hasSettings) return false;
        storedScriptsURL = url;
        ++saves;
        return true;
    }

    bool logging = false;
    std::shared_ptr<FakeHelperFlashSession> running;
    std::shared_ptr<FakeHelperFlashSession> temporary;
    int temporaryOpened = 0;
    std::optional<QUrl> storedScriptsURL;
    bool hasSettings = true;
    int saves = 0;
};

// Answers the folder questions as the test set them up, and records what was shown.
class FakeScriptsFolderPrompts final : public ScriptsFolderPrompts {
public:
    void askToReplaceMissingFolder(QObject*, std::function<void(bool)> answer) override {
        ++replaceQuestions;
        answer(replaceAnswer);
    }
    void chooseFolder(QObject*, const QString& shownFolder, const QString& message,
                      std::function<void(std::optional<QString>)> answer) override {
        shownFolders << shownFolder;
        messages << message;
        answer(chosen ? std::optional<QString>(chosen(shownFolder)) : std::nullopt);
    }
    void showAlert(QObject*, const QString& message, const QString& informative) override {
        // Both texts share one entry, so a single comparison covers the whole alert.
        alerts << message + QStringLiteral(": ") + informative;
    }
    void reveal(const QString& path) override { revealed << path; }

    bool replaceAnswer = true;
    // The folder the user picks for the folder shown; null: the user cancels.
    std::function<QString(const QString& shown)> chosen = [](const QString& shown) { return shown; };
    int replaceQuestions = 0;
    QStringList shownFolders, messages, alerts, revealed;
};

}  // namespace lumivex::testkit
