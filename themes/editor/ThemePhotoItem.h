#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// One picture picked for import. Its data arrives later, on the main thread.
class ThemePhotoItem {
public:
    // Exactly one call: the data (none when the item has none) or the reason loading failed.
    using Loaded = std::function<void(std::optional<QByteArray> data, std::optional<QString> error)>;

    virtual ~ThemePhotoItem() = default;
    // The MIME types the item can be had as, preferred first.
    virtual QStringList contentTypes() const = 0;
    virtual void loadData(Loaded done) = 0;
    // The name the user knows the picture by; empty when it has none.
    virtual QString displayName() const { return {}; }

    // A picture file; its type from its content and name.
    static std::shared_ptr<ThemePhotoItem> file(const QString& path);
};

// The file extension a picture of these types is stored with: the preferred suffix of the first
// image type, else "jpg".
QString photoExtension(const QStringList& contentTypes);

}  // namespace lumivex
