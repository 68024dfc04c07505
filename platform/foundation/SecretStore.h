// Secrets (device identifier, access secret, tokens) kept out of the defaults file.
// Backends: the desktop Secret Service through libsecret (used when one answers on the
// session bus within a short probe), a 0600 JSON file in a 0700 folder under the sandbox
// root (Library/Secrets/secrets.json), and memory (tests). A secret value never appears in
// an error text or a log line; errors name the service and account only.
//
//   auto& s = SecretStore::shared();
//   s.set("com.ovra.kox", "accessSecret", secret);
//   std::optional<std::string> v = s.get("com.ovra.kox", "accessSecret");
//   SecretStore::setSharedForTesting(SecretStore::makeMemoryBackend());
//
// OVRA_SECRET_BACKEND=libsecret|file|memory forces the choice of shared().
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Expected.h"

namespace ovra::platform {

enum class SecretBackendKind { LibSecret, File, Memory };

std::string_view toString(SecretBackendKind kind);

// One storage for secrets. Implementations must be thread-safe.
class SecretBackend {
 public:
  virtual ~SecretBackend() = default;
  virtual SecretBackendKind kind() const = 0;
  virtual Status set(std::string_view service, std::string_view account,
                     std::string_view secret) = 0;
  // nullopt inside the Expected when there is no such secret.
  virtual Expected<std::optional<std::string>> get(std::string_view service,
                                                   std::string_view account) = 0;
  // Ok when there was nothing to remove.
  virtual Status remove(std::string_view service, std::string_view account) = 0;
};

class SecretStore {
 public:
  explicit SecretStore(std::unique_ptr<SecretBackend> backend);
  ~SecretStore();
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // Process-wide store; the backend is chosen on first use (see the header comment).
  static SecretStore& shared();
  // Replaces shared()'s backend; nullptr goes back to automatic choice on next use.
  static void setSharedForTesting(std::unique_ptr<SecretBackend> backend);

  static std::unique_ptr<SecretBackend> makeMemoryBackend();
  // File backend storing folder/secrets.json (folder 0700, file 0600, written atomically).
  static std::unique_ptr<SecretBackend> makeFileBackend(const std::filesystem::path& folder);
  // Secret Service backend; an error when none answers within timeoutMs.
  static Expected<std::unique_ptr<SecretBackend>> makeLibSecretBackend(int timeoutMs = 1500);
  // The file backend's default folder: Paths::library() / "Secrets".
  static std::filesystem::path defaultFileFolder();
  // True when path is the folder of a file backend (the default one, or one made with
  // makeFileBackend in this process) or lies below it, links resolved. Such files belong to
  // the store: nothing may list, send or copy them anywhere.
  static bool holdsPath(const std::filesystem::path& path);

  Status set(std::string_view service, std::string_view account, std::string_view secret);
  // The secret, or nullopt when absent or unreadable (failures are logged without values).
  std::optional<std::string> get(std::string_view service, std::string_view account);
  // Same, keeping the error.
  Expected<std::optional<std::string>> find(std::string_view service, std::string_view account);
  Status remove(std::string_view service, std::string_view account);

  // Strict forms for a keychain-like caller, each one step under the store's lock: add
  // refuses an item that exists (code EEXIST), update and removeExisting one that does not
  // (ENOENT); an empty service or account is refused (EINVAL) without touching the backend.
  Status add(std::string_view service, std::string_view account, std::string_view secret);
  Status update(std::string_view service, std::string_view account, std::string_view secret);
  Status removeExisting(std::string_view service, std::string_view account);

  SecretBackendKind backendKind() const;

 private:
  mutable std::unique_ptr<SecretBackend> backend_;  // chosen lazily for shared()
};

}  // namespace ovra::platform
