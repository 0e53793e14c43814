#pragma once
// Secret_Core: keeps small secrets (tokens) in the user's Secret Service
// (the desktop keyring) instead of in files. It only talks to a service that
// already runs on a session bus that already exists: it never starts a bus,
// a keyring or an unlock prompt. Without one, Available answers false and
// callers keep their secrets in memory only.
//
// A secret is found by two attributes: the application's name and a key.

#include <memory>
#include <string>

// Where secrets are kept; tests install their own.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    // Whether secrets can be kept (looked up and stored) at all.
    virtual bool Available() = 0;
    // True and the value when a secret is stored under the key.
    virtual bool Lookup(const std::string& application, const std::string& key, std::string& value) = 0;
    // Stores (or replaces) the secret; false when it was not kept.
    virtual bool Store(const std::string& application, const std::string& key, const std::string& value) = 0;
    // Removes the secret; false when the service refused.
    virtual bool Clear(const std::string& application, const std::string& key) = 0;
};

namespace Secret_Core {

// The backend in force: an installed one, else the system's Secret Service.
SecretBackend& Backend();
// Installs a backend (null restores the system's). The caller keeps it.
void SetBackend(SecretBackend* backend);
// A backend of its own over the system's Secret Service, which it looks for
// when first asked.
std::unique_ptr<SecretBackend> NewSystemBackend();

}  // namespace Secret_Core
