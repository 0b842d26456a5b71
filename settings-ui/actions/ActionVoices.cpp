#include "settings-ui/actions/ActionVoices.h"

#include "actions/SpeechActionPerformer.h"
#include "model/break/BreakSpeechAction.h"
#include "platform/media/SpeechSynthesizer.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace lumivex::ActionVoices {

namespace {

QString text(const QVariantMap& voice, const char* key) {
    const QVariant value = voice.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The language's own name without a regional variant: Qt names en_US "American English" and
// pt_PT "português europeu", which read twice once the country follows. Among the language's
// locales in the same script the plain name is the shortest one.
QString plainLanguageName(const QLocale& locale) {
    QString name = locale.nativeLanguageName();
    for (const QLocale& each : QLocale::matchingLocales(locale.language(), locale.script(), QLocale::AnyTerritory)) {
        const QString candidate = each.nativeLanguageName();
        if (!candidate.isEmpty() && candidate.size() < name.size()) name = candidate;
    }
    return name;
}

}  // namespace

QString groupTitle(const QString& localeIdentifier, const QString& gender, const QString& serverName) {
    // Voices of a language the speech engine names in a way nobody reads still get a heading.
    QString title = localeIdentifier.isEmpty() ? QStringLiteral("Other Languages") : localeIdentifier;
    const QLocale locale(localeIdentifier);
    if (!localeIdentifier.isEmpty() && locale.language() != QLocale::C) {
        const QString language = plainLanguageName(locale);
        const QString country = locale.nativeTerritoryName();
        // Only a region the tag names and Qt reads: it files "en-029" (the Caribbean) under the
        // United States.
        const QString region = SpeechVoice::regionOf(localeIdentifier);
        const bool hasCountry =
            !region.isEmpty() && QLocale::territoryToCode(locale.territory()).compare(region, Qt::CaseInsensitive) == 0;
        if (!language.isEmpty()) title = hasCountry && !country.isEmpty() ? language + QStringLiteral(" (") + country + QLatin1Char(')') : language;
    } else if (!localeIdentifier.isEmpty()) {
        // A language Qt has no locale of ("an", "ba") by its English name; one it does not know at
        // all ("cmn", "jbo", "qya") by the server's own name of its voice, without the variant.
        const QLocale::Language language = QLocale::codeToLanguage(SpeechVoice::languageOf(localeIdentifier));
        const QString plainName = serverName.section(QLatin1Char('+'), 0, 0).trimmed();
        if (language != QLocale::AnyLanguage && language != QLocale::C) title = QLocale::languageToString(language);
        else if (!plainName.isEmpty()) title = plainName;
    }
    if (gender != QLatin1String("VoiceGenderNeuter"))
        title += QStringLiteral(" — ") + QString(gender).remove(QStringLiteral("VoiceGender"));
    return title;
}

QList<ActionVoiceGroup> group(const QList<QVariantMap>& voices) {
    QList<ActionVoiceGroup> groups;
    QHash<QString, qsizetype> byTitle;
    QHash<QString, QString> titles;
    for (const QVariantMap& voice : voices) {
        const QString locale = text(voice, "VoiceLocaleIdentifier");
        const QString gender = text(voice, "VoiceGender");
        // Tags that read alike ("en-GB", "en-GB-SCOTLAND") are one group under one title. Titles are
        // worked out once per tag: a thousand voices share a hundred tags.
        const QString name = text(voice, "VoiceName");
        const QString key = locale + QLatin1Char('\n') + gender + QLatin1Char('\n') + name.section(QLatin1Char('+'), 0, 0);
        auto cached = titles.constFind(key);
        if (cached == titles.constEnd()) cached = titles.insert(key, groupTitle(locale, gender, name));
        const QString title = *cached;
        const ActionVoice entry{text(voice, "VoiceName"), text(voice, "VoiceIdentifier"), voice};
        const auto found = byTitle.constFind(title);
        if (found != byTitle.constEnd()) {
            groups[*found].voices << entry;
            continue;
        }
        byTitle.insert(title, groups.size());
        groups << ActionVoiceGroup{locale + gender, title, {entry}};
    }
    return groups;
}

namespace {

VoiceMenuEntry submenuEntry(const QString& title, QList<VoiceMenuEntry> entries) {
    VoiceMenuEntry entry;
    entry.kind = VoiceMenuEntry::Kind::submenu;
    entry.title = title;
    entry.entries = std::move(entries);
    return entry;
}

// At most `limit` entries, the rest in nested submenus of even parts: parts of limit entries when
// that makes no more than limit parts, else of limit² entries, and so on. A part is titled with the
// names of its first and last entries.
QList<VoiceMenuEntry> fitEntries(const QList<VoiceMenuEntry>& entries, const QStringList& names, qsizetype limit) {
    limit = std::max<qsizetype>(limit, 2);
    if (entries.size() <= limit) return entries;
    qsizetype size = limit;
    while ((entries.size() + size - 1) / size > limit) size *= limit;
    const qsizetype count = (entries.size() + size - 1) / size;
    QList<VoiceMenuEntry> parts;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= count; ++i) {
        const qsizetype end = entries.size() * i / count;
        const QStringList partNames = names.mid(start, end - start);
        QString title = partNames.first();
        if (partNames.last() != title) title += QStringLiteral(" – ") + partNames.last();
        parts << submenuEntry(title, fitEntries(entries.mid(start, end - start), partNames, limit));
        start = end;
    }
    return parts;
}

}  // namespace

QList<VoiceMenuEntry> menuEntries(const QList<ActionVoiceGroup>& groups, bool inSubmenus, int rows) {
    // The separator and the "Show More" button below the entries.
    const qsizetype topRows = std::max(rows - 2, 2);
    const qsizetype partRows = std::max(rows, 2);
    qsizetype flatRows = std::max<qsizetype>(2 * groups.size() - 1, 0);
    for (const ActionVoiceGroup& group : groups) flatRows += group.voices.size();
    if (!inSubmenus && flatRows <= topRows) {
        QList<VoiceMenuEntry> flat;
        for (const ActionVoiceGroup& group : groups) {
            if (!flat.isEmpty()) flat << VoiceMenuEntry{VoiceMenuEntry::Kind::separator, {}, {}, {}};
            flat << VoiceMenuEntry{VoiceMenuEntry::Kind::heading, group.title, {}, {}};
            for (const ActionVoice& voice : group.voices) flat << VoiceMenuEntry{VoiceMenuEntry::Kind::voice, voice.name, voice, {}};
        }
        return flat;
    }
    // By the names shown, so that the title of a range of them says which languages it holds.
    QList<ActionVoiceGroup> byName = groups;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(byName.begin(), byName.end(),
                     [&](const ActionVoiceGroup& a, const ActionVoiceGroup& b) { return collator.compare(a.title, b.title) < 0; });
    // One submenu per language; a language with more voices than a menu holds is split into
    // submenus side by side ("English (1 of 3)"), never one inside another: no voice lies deeper
    // than a range of languages and a language.
    QList<VoiceMenuEntry> byGroup;
    QStringList languages;
    for (const ActionVoiceGroup& group : byName) {
        QList<VoiceMenuEntry> voices;
        for (const ActionVoice& voice : group.voices) voices << VoiceMenuEntry{VoiceMenuEntry::Kind::voice, voice.name, voice, {}};
        const qsizetype count = (voices.size() + partRows - 1) / partRows;
        for (qsizetype i = 1; i <= count; ++i) {
            const qsizetype start = voices.size() * (i - 1) / count, end = voices.size() * i / count;
            const QString title = count == 1 ? group.title : QStringLiteral("%1 (%2 of %3)").arg(group.title).arg(i).arg(count);
            byGroup << submenuEntry(title, voices.mid(start, end - start));
            languages << group.title;
        }
    }
    return fitEntries(byGroup, languages, topRows);
}

bool choose(BreakSpeechAction& action, const QVariantMap& voice) {
    const QVariant name = voice.value(QStringLiteral("VoiceName"));
    const QVariant identifier = voice.value(QStringLiteral("VoiceIdentifier"));
    if (name.typeId() != QMetaType::QString || identifier.typeId() != QMetaType::QString) return false;
    action.setVoiceName(name.toString());
    action.setVoiceIdentifier(identifier.toString());
    SpeechActionPerformer::resetDefaultsForAction(action);
    return true;
}

bool isListed(const QString& voiceName, const QList<QVariantMap>& voices) {
    for (const QVariantMap& voice : voices)
        if (text(voice, "VoiceName") == voiceName && voice.value(QStringLiteral("VoiceName")).typeId() == QMetaType::QString)
            return true;
    return false;
}

bool applyListing(BreakSpeechAction& action, const QList<QVariantMap>& voices, bool justAdded) {
    // A stored action is shown as it is: no voice speaks in the desktop's default voice, a rate or
    // pitch of 0 at the voice's own, and only the user's choice changes that.
    if (!justAdded) return false;
    const bool listed = isListed(action.voiceName(), voices);
    if (!listed && !voices.isEmpty()) {
        QVariantMap first = voices.last();
        for (const QVariantMap& voice : voices)
            if (voice.value(SpeechActionPerformer::isDefaultKey).toBool()) first = voice;
        if (choose(action, first)) return true;
    }
    if (action.rate() == 0) {
        SpeechActionPerformer::resetDefaultsForAction(action);
        return true;
    }
    return false;
}

}  // namespace lumivex::ActionVoices
