/*
 * Fills the page's services from the built actions. The managers are handed straight on, while
 * voices, editing and folder opening become closures, so the page needs no knowledge of the speech
 * performer, the desktop or the processes behind them. The closures also settle what happens
 * without a speech performer.
 */
#include "settings-ui/actions/ActionsPageServices.h"

#include "actions/ActionsSetup.h"
#include "actions/SpeechActionPerformer.h"
#include "platform/DesktopEditor.h"
#include "platform/UuidSource.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace lumivex {

std::shared_ptr<ActionsPageServices> makeActionsPageServices(const Actions& actions,
                                                             std::shared_ptr<UserDefaults> defaults) {
    auto services = std::make_shared<ActionsPageServices>();
    services->actions = actions.manager;
    services->scripts = actions.scripts;
    services->shortcuts = actions.shortcuts;
    services->shortcutsFolder = actions.shortcutsFolder;
    services->uuids = UuidSource::system();
    services->defaults = std::move(defaults);
    // The closures below keep their own copy of this handle, because the actions reference need
    // not outlive this call.
    const auto speech = actions.speech;
    services->voices = [speech](bool includeAll) {
        return speech ? speech->availableVoiceAttributesIncludeAll(includeAll) : QList<QVariantMap>();
    };
    services->voicesListed = [speech] { return !speech || speech->voicesListed(); };
    // Without a performer the callback runs at once, inside this call, so a caller must be ready
    // for it before asking. voicesListed answers true in that case, which keeps the two in step.
    services->whenVoicesListed = [speech](std::function<void()> listed) {
        if (speech) speech->whenVoicesListed(std::move(listed));
        else listed();
    };
    services->revealFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    const auto reveal = services->revealFolder;
    services->openForEditing = [reveal](const QString& path) {
        return DesktopEditor::openForEditing(
            path, [](const QString& program, const QStringList& arguments) {
                return QProcess::startDetached(program, arguments);
            },
            reveal);
    };
    services->editorName = [](const QString& path) { return DesktopEditor::editorName(path); };
    return services;
}

}  // namespace lumivex
