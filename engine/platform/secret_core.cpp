// Secret_Core over libsecret. The service is used only when a session bus
// address is known (no autolaunch), the name org.freedesktop.secrets already
// has an owner (no activation) and the default collection exists and is
// unlocked (no prompt). libsecret and GLib are loaded at that point, not at
// start-up: most runs (tests, tools, a game without a keyring) never need
// them.

#include "engine/platform/secret_core.h"

#include <dlfcn.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/platform/os_core.h"

namespace {

// The functions used, from libsecret and the GLib libraries it loads.
struct SecretLibrary {
    // decltype takes each signature from the headers without referring to the function itself, so
    // the program needs no link to these libraries and a mismatched call still fails to compile.
    decltype(&g_error_free) error_free;
    decltype(&g_free) free;
    decltype(&g_strdup) strdup;
    decltype(&g_str_hash) str_hash;
    decltype(&g_str_equal) str_equal;
    decltype(&g_hash_table_new_full) hash_table_new_full;
    decltype(&g_hash_table_insert) hash_table_insert;
    decltype(&g_hash_table_unref) hash_table_unref;
    decltype(&g_list_free_full) list_free_full;
    decltype(&g_object_unref) object_unref;
    decltype(&g_variant_new) variant_new;
    decltype(&g_variant_get) variant_get;
    decltype(&g_variant_unref) variant_unref;
    decltype(&g_bus_get_sync) bus_get_sync;
    decltype(&g_dbus_connection_call_sync) dbus_connection_call_sync;
    decltype(&secret_service_get_sync) service_get_sync;
    decltype(&secret_service_search_sync) service_search_sync;
    decltype(&secret_service_store_sync) service_store_sync;
    decltype(&secret_service_clear_sync) service_clear_sync;
    decltype(&secret_collection_for_alias_sync) collection_for_alias_sync;
    decltype(&secret_collection_get_locked) collection_get_locked;
    decltype(&secret_item_get_secret) item_get_secret;
    decltype(&secret_value_new) value_new;
    decltype(&secret_value_get) value_get;
    decltype(&secret_value_unref) value_unref;
};

// Loads libsecret once; null (said once) when it cannot be.
const SecretLibrary* SecretCoreLibrary() {
    // The initialiser runs once even with several threads calling. Its result is kept either way,
    // so a failed load is not tried again.
    static const SecretLibrary* loaded = []() -> const SecretLibrary* {
        static SecretLibrary l{};
        void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        // A lookup through the libsecret handle also searches the libraries it depends on, which
        // is how the GLib names are found. The chain stops at the first missing name, and the
        // partly filled table is then not handed out.
        const bool bound =
            library && OS_Core::BindFunction(library, "g_error_free", l.error_free) &&
            OS_Core::BindFunction(library, "g_free", l.free) && OS_Core::BindFunction(library, "g_strdup", l.strdup) &&
            OS_Core::BindFunction(library, "g_str_hash", l.str_hash) &&
            OS_Core::BindFunction(library, "g_str_equal", l.str_equal) &&
            OS_Core::BindFunction(library, "g_hash_table_new_full", l.hash_table_new_full) &&
            OS_Core::BindFunction(library, "g_hash_table_insert", l.hash_table_insert) &&
            OS_Core::BindFunction(library, "g_hash_table_unref", l.hash_table_unref) &&
            OS_Core::BindFunction(library, "g_list_free_full", l.list_free_full) &&
            OS_Core::BindFunction(library, "g_object_unref", l.object_unref) &&
            OS_Core::BindFunction(library, "g_variant_new", l.variant_new) &&
            OS_Core::BindFunction(library, "g_variant_get", l.variant_get) &&
            OS_Core::BindFunction(library, "g_variant_unref", l.variant_unref) &&
            OS_Core::BindFunction(library, "g_bus_get_sync", l.bus_get_sync) &&
            OS_Core::BindFunction(library, "g_dbus_connection_call_sync", l.dbus_connection_call_sync) &&
            OS_Core::BindFunction(library, "secret_service_get_sync", l.service_get_sync) &&
            OS_Core::BindFunction(library, "secret_service_search_sync", l.service_search_sync) &&
            OS_Core::BindFunction(library, "secret_service_store_sync", l.service_store_sync) &&
            OS_Core::BindFunction(library, "secret_service_clear_sync", l.service_clear_sync) &&
            OS_Core::BindFunction(library, "secret_collection_for_alias_sync", l.collection_for_alias_sync) &&
            OS_Core::BindFunction(library, "secret_collection_get_locked", l.collection_get_locked) &&
            OS_Core::BindFunction(library, "secret_item_get_secret", l.item_get_secret) &&
            OS_Core::BindFunction(library, "secret_value_new", l.value_new) &&
            OS_Core::BindFunction(library, "secret_value_get", l.value_get) &&
            OS_Core::BindFunction(library, "secret_value_unref", l.value_unref);
        if (bound) return &l;
        OS_Core::LibraryMissing("The keyring is off", "libsecret-1.so.0", OS_Core::LoadFailure(library));
        return nullptr;
    }();
    return loaded;
}

const SecretSchema* Schema() {
    static const SecretSchema schema = [] {
        // Zeroed first: libsecret stops reading attributes at the first entry without a name, here
        // the third.
        SecretSchema made{};
        made.name = "kesp.Setting";
        // Items match on their attributes alone, so one stored under a different schema name is
        // found too.
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        // These two names must equal the keys that Attributes inserts.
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
    // An empty variable counts as unset. The fallback is the socket "bus" in the runtime folder,
    // for example /run/user/1000/bus, and an ordinary file of that name does not count.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && address[0]) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !runtime[0]) return false;
    struct stat st;
    const std::string socket = std::string(runtime) + "/bus";
    return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Puts the question to the bus daemon itself, so asking does not start the keyring service. The
// call waits at most 2000 ms, and an error or a timeout counts as not owned.
bool SecretsNameOwned(const SecretLibrary& g, GDBusConnection* bus) {
    GError* error = nullptr;
    // A GVariantType is its type string.
    GVariant* reply = g.dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g.variant_new("(s)", "org.freedesktop.secrets"), reinterpret_cast<const GVariantType*>("(b)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
    if (!reply) {
        if (error) g.error_free(error);
        return false;
    }
    // g_variant_get writes a gboolean, which is as wide as an int, so a C++ bool would be too
    // small here.
    gboolean owned = FALSE;
    g.variant_get(reply, "(b)", &owned);
    g.variant_unref(reply);
    return owned;
}

// Lookup, Store and Clear follow one pattern: check Available, build the attribute table, make a
// blocking call and release what it returned. GLib errors end here and reach the caller as false.
class LibsecretBackend : public SecretBackend {
public:
    ~LibsecretBackend() override = default;

    // Probes once per object and keeps the answer, so a keyring unlocked later is not noticed by
    // the same object. Threads that arrive during the probe wait for it.
    bool Available() override {
        std::call_once(mOnce, [this] {
            if (!SessionBusKnown()) return;
            // The bus is checked first so that a run without one does not load the library.
            // mService can only be set after mLib, so a true result also means that mLib may be
            // dereferenced.
            mLib = SecretCoreLibrary();
            if (mLib) mService = Open(*mLib);
        });
        return mService != nullptr;
    }

    // Takes the first match whose secret could be read. On false, value keeps its old contents.
    bool Lookup(const std::string& application, const std::string& key, std::string& value) override {
        if (!Available()) return false;
        const SecretLibrary& g = *mLib;
        GHashTable* attributes = Attributes(g, application, key);
        GError* error = nullptr;
        // Locked items stay locked: their secrets are not loaded.
        GList* items =
            g.service_search_sync(mService, Schema(), attributes, SECRET_SEARCH_LOAD_SECRETS, nullptr, &error);
        g.hash_table_unref(attributes);
        // A failed search leaves the list null, so the loop and the free below have nothing to do.
        if (error) g.error_free(error);
        bool found = false;
        for (GList* at = items; at && !found; at = at->next) {
            SecretItem* item = static_cast<SecretItem*>(at->data);
            SecretValue* secret = g.item_get_secret(item);
            // A locked item has no secret loaded; a later match may still have one.
            if (!secret) continue;
            gsize length = 0;
            const gchar* bytes = g.value_get(secret, &length);
            // The explicit length keeps zero bytes inside the secret.
            value.assign(bytes ? bytes : "", bytes ? length : 0);
            // item_get_secret returned a reference of its own, separate from the item's, which the
            // list free below drops.
            g.value_unref(secret);
            found = true;
        }
        g.list_free_full(items, g.object_unref);
        return found;
    }

    // An item already stored with the same attributes is updated, so a key does not collect
    // duplicates.
    bool Store(const std::string& application, const std::string& key, const std::string& value) override {
        if (!Available()) return false;
        const SecretLibrary& g = *mLib;
        GHashTable* attributes = Attributes(g, application, key);
        SecretValue* secret = g.value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
        // The label is for people looking through a keyring tool, "demo token" for application
        // "demo" and key "token"; searches go by the attributes.
        const std::string label = application + " " + key;
        GError* error = nullptr;
        gboolean stored = g.service_store_sync(mService, Schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                               secret, nullptr, &error);
        g.value_unref(secret);
        g.hash_table_unref(attributes);
        if (error) g.error_free(error);
        return stored;
    }

    bool Clear(const std::string& application, const std::string& key) override {
        if (!Available()) return false;
        const SecretLibrary& g = *mLib;
        GHashTable* attributes = Attributes(g, application, key);
        GError* error = nullptr;
        g.service_clear_sync(mService, Schema(), attributes, nullptr, &error);
        g.hash_table_unref(attributes);
        // Judged by the error, not by the returned flag, which is also false when nothing matched.
        // Clearing a key that was not stored therefore succeeds.
        const bool ok = error == nullptr;
        if (error) g.error_free(error);
        return ok;
    }

private:
    // The keys are literals and get no free function; the values are copies that the table frees.
    // The caller drops the table with hash_table_unref.
    static GHashTable* Attributes(const SecretLibrary& g, const std::string& application, const std::string& key) {
        GHashTable* attributes = g.hash_table_new_full(g.str_hash, g.str_equal, nullptr, g.free);
        g.hash_table_insert(attributes, const_cast<char*>("application"), g.strdup(application.c_str()));
        g.hash_table_insert(attributes, const_cast<char*>("setting"), g.strdup(key.c_str()));
        return attributes;
    }

    // The checks run in this order because connecting to the service could start it, so the name's
    // owner is confirmed first. The returned reference belongs to the caller.
    static SecretService* Open(const SecretLibrary& g) {
        GError* error = nullptr;
        GDBusConnection* bus = g.bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            if (error) g.error_free(error);
            return nullptr;
        }
        const bool owned = SecretsNameOwned(g, bus);
        g.object_unref(bus);
        if (!owned) return nullptr;
        // Opens the session with the service now, so that secrets can be transferred later. error
        // is still null at this point, as GLib requires, because the bus call succeeded.
        SecretService* service = g.service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (!service) {
            if (error) g.error_free(error);
            return nullptr;
        }
        SecretCollection* collection =
            g.collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        if (error) g.error_free(error);
        // A missing default collection comes back as null, possibly without an error, so the
        // pointer is tested as well as the lock.
        const bool usable = collection && !g.collection_get_locked(collection);
        if (collection) g.object_unref(collection);
        if (!usable) {
            g.object_unref(service);
            return nullptr;
        }
        return service;
    }

    std::once_flag mOnce;
    const SecretLibrary* mLib = nullptr;
    SecretService* mService = nullptr;
};

// Not owned: whoever installs a backend must keep it alive until another, or null, takes its
// place.
SecretBackend* gInstalled = nullptr;

}  // namespace

namespace Secret_Core {

// Building the system backend costs next to nothing, as the probe waits for the first Available
// call. An installed backend takes precedence over it.
SecretBackend& Backend() {
    static LibsecretBackend system;
    return gInstalled ? *gInstalled : system;
}

// Null brings the libsecret backend back.
void SetBackend(SecretBackend* backend) { gInstalled = backend; }

// A separate object that does its own probe, whatever SetBackend has installed; only the loaded
// library is shared.
std::unique_ptr<SecretBackend> NewSystemBackend() { return std::make_unique<LibsecretBackend>(); }

}  // namespace Secret_Core
