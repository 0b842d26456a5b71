#pragma once
// Where controllers are made by identifier: each identifier names a factory. Controllers made here
// know the storyboard they came from, so they can make their own pages.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace lumivex {

class ViewController;

class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    using Factory = std::function<ViewController*()>;

    static std::shared_ptr<Storyboard> create(const QString& name);

    const QString& name() const { return name_; }
    void registerController(const QString& identifier, Factory factory);

    // A new controller for the caller to own, or nullptr when the factory gives none. Throws
    // std::invalid_argument for an identifier that was never registered.
    ViewController* instantiateControllerWithIdentifier(const QString& identifier) const;

private:
    explicit Storyboard(const QString& name) : name_(name) {}
    QString name_;
    QHash<QString, Factory> factories_;
};

}  // namespace lumivex
