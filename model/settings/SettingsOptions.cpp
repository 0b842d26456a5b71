/*
 * Translates between the options group's enumerations and plain integers, and passes the switches
 * through unchanged. Each call goes through document()->options(), so nothing is cached here.
 */
#include "model/settings/SettingsOptions.h"

#include "model/settings/Options.h"

namespace lumivex {

using Options = Settings::Options;

bool SettingsOptions::showDockIcon() const { return document()->options()->showDockIcon(); }
void SettingsOptions::setShowDockIcon(bool on) { document()->options()->setShowDockIcon(on); }
bool SettingsOptions::showStatusMenu() const { return document()->options()->showStatusMenu(); }
void SettingsOptions::setShowStatusMenu(bool on) { document()->options()->setShowStatusMenu(on); }

qint64 SettingsOptions::statusIcon() const { return Options::code(document()->options()->statusIcon()); }

void SettingsOptions::setStatusIcon(qint64 code) {
    // The lookup gives no value for an unknown code, and value_or turns that into a stored none
    // instead of leaving the old icon.
    document()->options()->setStatusIcon(Options::statusIconForCode(code).value_or(Options::StatusIcon::none));
}

qint64 SettingsOptions::statusTitle() const {
    // A title without a code reads as 0, so lastDoneDuration looks like none here, and handing
    // that 0 back to setStatusTitle stores none.
    return Options::code(document()->options()->statusTitle()).value_or(0);
}

void SettingsOptions::setStatusTitle(qint64 code) {
    document()->options()->setStatusTitle(Options::statusTitleForCode(code).value_or(Options::StatusTitle::none));
}

bool SettingsOptions::statusOnlyLong() const { return document()->options()->statusOnlyLong(); }
void SettingsOptions::setStatusOnlyLong(bool on) { document()->options()->setStatusOnlyLong(on); }

qint64 SettingsOptions::sidebarFormat() const { return Options::code(document()->options()->sidebarFormat()); }

void SettingsOptions::setSidebarFormat(qint64 code) {
    // With code 7 the lookup is empty, absolute is stored, and sidebarFormat() then answers 0.
    document()->options()->setSidebarFormat(
        Options::sidebarFormatForCode(code).value_or(Options::SidebarFormat::absolute));
}

}  // namespace lumivex
