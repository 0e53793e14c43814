// Secret_Core over libsecret. The service is used only when a session bus
// address is known (no autolaunch), the name org.freedesktop.secrets already
// has an owner (no activation) and the default collection exists and is
// unlocked (no prompt).

#include "engine/platform/secret_core.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

const SecretSchema* Schema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "kesp.Setting";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0].name = "application";
        made.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        made.attributes[1].name = "setting";
        made.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return made;
    }();
    return &schema;
}

// An address that GLib uses without starting a bus of its own.
bool SessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && address[0]) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !runtime[0]) return false;
    struct stat st;
    const std::string socket = std::string(runtime) + "/bus";
    return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SecretsNameOwned(GDBusConnection* bus) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
    if (!reply) {
        if (error) g_error_free(error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

class LibsecretBackend : public SecretBackend {
public:
    ~LibsecretBackend() override = default;

    bool Available() override {
        std::call_once(mOnce, [this] { mService = Open(); });
        return mService != nullptr;
    }

    bool Lookup(const std::string& application, const std::string& key, std::string& value) override {
        if (!Available()) return false;
        GHashTable* attributes = Attributes(application, key);
        GError* error = nullptr;
        // Locked items stay locked: their secrets are not loaded.
        GList* items =
            secret_service_search_sync(mService, Schema(), attributes, SECRET_SEARCH_LOAD_SECRETS, nullptr, &error);
        g_hash_table_unref(attributes);
        if (error) g_error_free(error);
        bool found = false;
        for (GList* at = items; at && !found; at = at->next) {
            SecretItem* item = SECRET_ITEM(at->data);
            SecretValue* secret = secret_item_get_secret(item);
            if (!secret) continue;
            gsize length = 0;
            const gchar* bytes = secret_value_get(secret, &length);
            value.assign(bytes ? bytes : "", bytes ? length : 0);
            secret_value_unref(secret);
            found = true;
        }
        g_list_free_full(items, g_object_unref);
        return found;
    }

    bool Store(const std::string& application, const std::string& key, const std::string& value) override {
        if (!Available()) return false;
        GHashTable* attributes = Attributes(application, key);
        SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
        const std::string label = application + " " + key;
        GError* error = nullptr;
        gboolean stored = secret_service_store_sync(mService, Schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                    label.c_str(), secret, nullptr, &error);
        secret_value_unref(secret);
        g_hash_table_unref(attributes);
        if (error) g_error_free(error);
        return stored;
    }

    bool Clear(const std::string& application, const std::string& key) override {
        if (!Available()) return false;
        GHashTable* attributes = Attributes(application, key);
        GError* error = nullptr;
        secret_service_clear_sync(mService, Schema(), attributes, nullptr, &error);
        g_hash_table_unref(attributes);
        const bool ok = error == nullptr;
        if (error) g_error_free(error);
        return ok;
    }

private:
    static GHashTable* Attributes(const std::string& application, const std::string& key) {
        GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
        g_hash_table_insert(attributes, const_cast<char*>("application"), g_strdup(application.c_str()));
        g_hash_table_insert(attributes, const_cast<char*>("setting"), g_strdup(key.c_str()));
        return attributes;
    }

    static SecretService* Open() {
        if (!SessionBusKnown()) return nullptr;
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            if (error) g_error_free(error);
            return nullptr;
        }
        const bool owned = SecretsNameOwned(bus);
        g_object_unref(bus);
        if (!owned) return nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (!service) {
            if (error) g_error_free(error);
            return nullptr;
        }
        SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, &error);
        if (error) g_error_free(error);
        const bool usable = collection && !secret_collection_get_locked(collection);
        if (collection) g_object_unref(collection);
        if (!usable) {
            g_object_unref(service);
            return nullptr;
        }
        return service;
    }

    std::once_flag mOnce;
    SecretService* mService = nullptr;
};

SecretBackend* gInstalled = nullptr;

}  // namespace

namespace Secret_Core {

SecretBackend& Backend() {
    static LibsecretBackend system;
    return gInstalled ? *gInstalled : system;
}

void SetBackend(SecretBackend* backend) { gInstalled = backend; }

}  // namespace Secret_Core
