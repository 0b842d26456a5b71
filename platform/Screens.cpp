/*
 * Derives a screen's number, identifier and shown name purely from its description, so equal
 * descriptions give equal results in any process. numberOccurrences() has to run on the list
 * first, because identities built on the connector name include the occurrence.
 */
#include "platform/Screens.h"

#include <QCryptographicHash>
#include <QUuid>
#include <QtEndian>

namespace lumivex {
namespace {

// Fixed for good: changing it would give every monitor a new identifier.
const QUuid screenNamespace(QStringLiteral("{26737d92-c689-4736-82cc-c9650b6e3252}"));

// The connector name, told apart from an earlier screen of the same name.
QString connectorIdentity(const ScreenDescription& screen) {
    // The first "screen" keeps its plain name and the second becomes "screen#2", so a unique name
    // hashes unchanged.
    return screen.occurrence > 1 ? screen.name + QStringLiteral("#%1").arg(screen.occurrence) : screen.name;
}

}  // namespace

qint64 Screens::displayNumber(const ScreenDescription& screen) {
    const QByteArray digest = QCryptographicHash::hash(connectorIdentity(screen).toUtf8(), QCryptographicHash::Sha1);
    const quint32 number = qFromBigEndian<quint32>(digest.constData());
    return number == 0 ? 1 : static_cast<qint64>(number);
}

std::optional<QString> Screens::displayUUID(const ScreenDescription& screen) {
    const QString manufacturer = screen.manufacturer.trimmed();
    const QString model = screen.model.trimmed();
    const QString serial = screen.serialNumber.trimmed();
    QString identity;
    // A serial number leaves the connector out, so the identifier survives a move to another port.
    // The leading word keeps the two kinds of identity from coinciding.
    if (!serial.isEmpty())
        identity = QStringLiteral("edid\n%1\n%2\n%3").arg(manufacturer, model, serial);
    else if (!screen.name.isEmpty() || !manufacturer.isEmpty() || !model.isEmpty())
        identity = QStringLiteral("connector\n%1\n%2\n%3").arg(connectorIdentity(screen), manufacturer, model);
    else
        return std::nullopt;
    return QUuid::createUuidV5(screenNamespace, identity).toString(QUuid::WithoutBraces).toUpper();
}

QString Screens::localizedName(const ScreenDescription& screen) {
    const QString model = screen.model.trimmed();
    return model.isEmpty() ? screen.name : model;
}

void Screens::numberOccurrences(QList<ScreenDescription>& screens) {
    for (int i = 0; i < screens.size(); ++i) {
        int occurrence = 1;
        // Only earlier entries count: the names A, B, A get 1, 1, 2.
        for (int j = 0; j < i; ++j)
            if (screens.at(j).name == screens.at(i).name) ++occurrence;
        screens[i].occurrence = occurrence;
    }
}

}  // namespace lumivex
