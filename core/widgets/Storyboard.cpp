/*
 * Keeps factories by identifier and runs one on request, handing the new controller a pointer back
 * to its storyboard.
 */
#include "core/widgets/Storyboard.h"

#include "core/widgets/ViewController.h"

#include <stdexcept>

namespace lumivex {

std::shared_ptr<Storyboard> Storyboard::create(const QString& name) {
    // The constructor is private, so make_shared can't be used here. Shared ownership is required,
    // because instantiating a controller calls shared_from_this().
    return std::shared_ptr<Storyboard>(new Storyboard(name));
}

void Storyboard::registerController(const QString& identifier, Factory factory) {
    factories_.insert(identifier, std::move(factory));
}

ViewController* Storyboard::instantiateControllerWithIdentifier(const QString& identifier) const {
    const auto found = factories_.constFind(identifier);
    // An empty factory counts as unregistered, since calling it would throw std::bad_function_call
    // instead.
    if (found == factories_.constEnd() || !*found)
        throw std::invalid_argument(QStringLiteral("Storyboard (%1) doesn't contain a controller with identifier '%2'")
                                        .arg(name_, identifier)
                                        .toStdString());
    ViewController* controller = (*found)();
    if (controller) controller->setStoryboard(shared_from_this());
    return controller;
}

}  // namespace lumivex
