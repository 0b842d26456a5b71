#include "platform/gui/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumivex {
namespace {

bool haveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

ScreenDescription QtScreens::describe(const QScreen& screen) {
    ScreenDescription description;
    description.name = screen.name();
    description.manufacturer = screen.manufacturer();
    description.model = screen.model();
    description.serialNumber = screen.serialNumber();
    description.geometry = screen.geometry();
    return description;
}

QList<ScreenDescription> QtScreens::screens() const {
    QList<ScreenDescription> result;
    if (!haveGuiApplication()) return result;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen) result.append(describe(*screen));
    numberOccurrences(result);
    return result;
}

std::optional<ScreenDescription> QtScreens::mainScreen() const {
    if (!haveGuiApplication()) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    // Taken from the list so that its occurrence is counted the same way.
    const QList<QScreen*> all = QGuiApplication::screens();
    const QList<ScreenDescription> described = screens();
    const qsizetype index = all.indexOf(primary);
    if (index >= 0 && index < described.size()) return described.at(index);
    return describe(*primary);
}

}  // namespace lumivex
