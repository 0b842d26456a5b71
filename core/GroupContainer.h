#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace lumivex {

// The application-group folder that both programs share: the folder of the group named by the
// Info dictionary's "ZarvoProductGroupIdentifier", or, when that folder does not exist, the
// folder of the maker's shared group if that one does. Found once and then kept for the process;
// the folder is not created here. Main thread only.
class GroupContainer {
public:
    // The maker's other application group, used only when our own group has no folder yet.
    static inline const QString fallbackGroupIdentifier = QStringLiteral("com.zarvo.shared");

    // None while there is no group identifier that gives a folder; nothing is kept then, so the
    // next call looks again.
    static std::optional<QUrl> groupContainerURL();

    // Forgets the kept folder (tests).
    static void resetCache();
};

}  // namespace lumivex
