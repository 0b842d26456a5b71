#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace lumivex {

class BreakSpeechAction;

struct ActionVoice {
    QString name;
    QString identifier;
    QVariantMap attributes;
};

// The voices of one language and gender, in the order the list gave them.
struct ActionVoiceGroup {
    QString id;
    QString title;
    QList<ActionVoice> voices;
};

// One entry of the voice menu: a group's heading, a voice, a separator, or a submenu of entries.
struct VoiceMenuEntry {
    enum class Kind { heading, voice, separator, submenu };
    Kind kind = Kind::voice;
    QString title;
    ActionVoice voice;
    QList<VoiceMenuEntry> entries;
};

namespace ActionVoices {

// Voices of one language, country and gender form a group, in the order of their first voice,
// titled with the language and country in their own language, then " — Female" or " — Male"
// (nothing for neuter voices). A country the tag names but Qt cannot read is left out. A language
// Qt has no locale of is named in English, one it does not know by the server's name of its voice
// (`serverName`, without a variant's "+..." part).
QList<ActionVoiceGroup> group(const QList<QVariantMap>& voices);
QString groupTitle(const QString& localeIdentifier, const QString& gender, const QString& serverName = {});
// The entries above the menu's separator and "Show More" button, for menus that show at most
// `rows` entries each (a separator counts as one). A list that fits is shown as built, each group's
// heading followed by its voices, unless inSubmenus; otherwise each group is a submenu titled as
// the group, in the order of those titles, a group of more voices than fit being split into
// submenus side by side ("English (1 of 3)"). A menu that would hold more than fits is split into
// submenus of consecutive entries, each titled with its first and last language.
QList<VoiceMenuEntry> menuEntries(const QList<ActionVoiceGroup>& groups, bool inSubmenus, int rows);
// Sets the voice of the attribute dictionary (both name and identifier must be texts) and resets
// rate, pitch and inflection; false when the dictionary cannot be chosen.
bool choose(BreakSpeechAction& action, const QVariantMap& voice);
// What a listing does to an action just added on the page, before it is shown: a voice that is not
// listed gives way to the voice marked for new actions (else the last voice), and an unset rate
// gets the defaults. A stored action is left as it is. True when the action changed.
bool applyListing(BreakSpeechAction& action, const QList<QVariantMap>& voices, bool justAdded);
// Whether the action's voice is among the listed ones.
bool isListed(const QString& voiceName, const QList<QVariantMap>& voices);

}  // namespace ActionVoices
}  // namespace lumivex
