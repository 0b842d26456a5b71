#pragma once
// The segue between a container and one of its pages. Performing it does nothing: it exists so
// the container's prepareForSegue can configure the page being shown.

#include <QString>

namespace lumivex {

class ViewController;

class ZarvoContainerSegue {
public:
    ZarvoContainerSegue(const QString& identifier, ViewController* source, ViewController* destination)
        : identifier_(identifier), source_(source), destination_(destination) {}
    virtual ~ZarvoContainerSegue() = default;

    const QString& identifier() const { return identifier_; }
    ViewController* sourceController() const { return source_; }
    ViewController* destinationController() const { return destination_; }

    virtual void perform() {}

private:
    QString identifier_;
    ViewController* source_;
    ViewController* destination_;
};

}  // namespace lumivex
