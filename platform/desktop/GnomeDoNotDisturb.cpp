// GLib's headers use "signals" as a field name, which Qt's keyword macro would break.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/desktop/GnomeDoNotDisturb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lumivex {
namespace {

constexpr const char* schemaId = "org.gnome.desktop.notifications";
constexpr const char* key = "show-banners";

bool gnomeRuns() {
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // The variable is a colon-separated list, so "ubuntu:GNOME" counts as GNOME too.
    return desktops.split(QLatin1Char(':')).contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

}  // namespace

GnomeDoNotDisturb::GnomeDoNotDisturb() {
    if (!gnomeRuns()) return;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return;
    // The schema and its key are checked first because GSettings ends the program when asked for
    // one that is not installed. TRUE searches the parent sources as well.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema) return;
    const bool hasKey = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    if (hasKey) settings_ = g_settings_new(schemaId);
}

GnomeDoNotDisturb::~GnomeDoNotDisturb() {
    if (!settings_) return;
    // Other holders may keep the settings object alive after our reference is gone; a handler left
    // connected would then be called with a dangling pointer to this object.
    if (signal_) g_signal_handler_disconnect(settings_, signal_);
    g_object_unref(settings_);
}

bool GnomeDoNotDisturb::isOn() const {
    // The key has the opposite sense: show-banners false means do not disturb is on.
    return settings_ && !g_settings_get_boolean(static_cast<GSettings*>(settings_), key);
}

void GnomeDoNotDisturb::setChangeHandler(ChangeHandler handler) {
    handler_ = std::move(handler);
    // One connection serves every later handler, since changed() reads handler_ when it is called;
    // connecting again would report each change twice.
    if (!settings_ || signal_) return;
    signal_ = g_signal_connect(settings_, "changed::show-banners", G_CALLBACK(&GnomeDoNotDisturb::changed), this);
}

void GnomeDoNotDisturb::changed(void*, const char*, void* self) {
    auto* source = static_cast<GnomeDoNotDisturb*>(self);
    if (source->handler_) source->handler_(source->isOn());
}

}  // namespace lumivex
