/*
 * Keeps secrets under a service and account pair in one of three interchangeable backends: process
 * memory, a JSON file or the desktop Secret Service. A store uses the backend it was given, or
 * picks one on the first call that needs it. One process-wide mutex guards that choice and stays
 * held through the backend call, which makes a check followed by a write a single step. Secret
 * Service calls can block, so they run on a worker thread with a deadline. File backend folders
 * also go into a separate registry, against which paths can be tested.
 */
#include "platform/foundation/SecretStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace ovra::platform {
namespace {
constexpr std::string_view kSecretsLog = "SecretStore";

// Builds the wording the backends and the strict operations share in their error texts. It takes
// no secret value, so an error built from it cannot carry one.
std::string describe(std::string_view service, std::string_view account) {
  return "secret for service '" + std::string(service) + "' account '" + std::string(account) + "'";
}

// ---- memory ---------------------------------------------------------------------------

class MemoryBackend : public SecretBackend {
 public:
  SecretBackendKind kind() const override { return SecretBackendKind::Memory; }
  Status set(std::string_view service, std::string_view account, std::string_view secret) override {
    std::lock_guard lock(mutex_);
    // The key is a pair, not a joined string, so ("ab", "c") and ("a", "bc") stay two entries. An
    // existing value is overwritten.
    values_[{std::string(service), std::string(account)}] = std::string(secret);
    return okStatus();
  }
  Expected<std::optional<std::string>> get(std::string_view service,
                                           std::string_view account) override {
    std::lock_guard lock(mutex_);
    auto it = values_.find({std::string(service), std::string(account)});
    if (it == values_.end()) return std::optional<std::string>();
    // Returns a copy, because a reference into the map would outlive the lock.
    return std::optional<std::string>(it->second);
  }
  Status remove(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mutex_);
    values_.erase({std::string(service), std::string(account)});
    return okStatus();
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

// ---- file -----------------------------------------------------------------------------

// {"<service>": {"<account>": "<secret>"}} in folder/secrets.json, 0600 in a 0700 folder.
class FileBackend : public SecretBackend {
 public:
  explicit FileBackend(fs::path folder)
      : folder_(std::move(folder)), file_(folder_ / "secrets.json") {}

  SecretBackendKind kind() const override { return SecretBackendKind::File; }

  // Each change reads the whole file, edits the parsed object and writes the whole file back. The
  // lock spans all three steps, otherwise two threads could load the same state and the later save
  // would drop the earlier change.
  Status set(std::string_view service, std::string_view account, std::string_view secret) override {
    std::lock_guard lock(mutex_);
    auto data = load();
    // Stops on a failed read: going on with an empty object would overwrite the secrets that could
    // not be read.
    if (!data) return data.error();
    (*data)[std::string(service)][std::string(account)] = std::string(secret);
    return save(*data, describe(service, account));
  }

  Expected<std::optional<std::string>> get(std::string_view service,
                                           std::string_view account) override {
    std::lock_guard lock(mutex_);
    auto data = load();
    if (!data) return data.error();
    const Json* accounts = jsonObject(*data, service);
    // A service with no object in the file counts as an absent secret, not as an error.
    if (!accounts) return std::optional<std::string>();
    return jsonString(*accounts, account);
  }

  Status remove(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mutex_);
    auto data = load();
    if (!data) return data.error();
    auto it = data->find(service);
    // Nothing to remove means success without a save, so the file is not rewritten.
    if (it == data->end() || !it->is_object() || !it->contains(account)) return okStatus();
    it->erase(std::string(account));
    // Drops a service along with its last account: removing x from {"a": {"x": "1"}} leaves {} and
    // not {"a": {}}.
    if (it->empty()) data->erase(it);
    return save(*data, describe(service, account));
  }

 private:
  // Runs at the start of every load, and save is reached only after a load, so the folder exists
  // before the file is read or written.
  Status prepareFolder() {
    if (auto st = ensureDirectory(folder_, 0700); !st) return st;
    ::chmod(folder_.c_str(), 0700);
    return okStatus();
  }

  // The stored object; a missing file is empty, an unreadable one an error. The error
  // never quotes the file's content.
  Expected<Json> load() {
    if (auto st = prepareFolder(); !st) return st.error();
    auto bytes = readFile(file_, std::size_t{4} << 20);
    if (!bytes) {
      // Only ENOENT counts as a first run with no secrets yet. Any other code is passed up, so
      // that set and remove give up before they write.
      if (bytes.error().code == ENOENT) return Json::object();
      return Error{bytes.error().code, "cannot read the secrets file"};
    }
    ::chmod(file_.c_str(), 0600);
    auto parsed = parseJsonOptional(*bytes, JsonLimits::ownFile());
    if (parsed && parsed->is_object()) return std::move(*parsed);
    // The += operator appends to the name without a path separator, giving secrets.json.corrupt
    // beside the original. Using /= would make it a child of the file.
    fs::path aside = file_;
    aside += ".corrupt";
    (void)renameFile(file_, aside);
    Log::error(kSecretsLog, "secrets file was not a JSON object; moved aside, starting empty");
    return Json::object();
  }

  // Callers hold mutex_ and pass what from describe(), so a failure names the service and account
  // but not the value. The error code of the write is kept.
  Status save(const Json& data, const std::string& what) {
    Status st = writeFileAtomically(file_, dumpJson(data), 0600);
    if (!st) return Error{st.error().code, "cannot store " + what + ": " + st.error().message};
    return okStatus();
  }

  std::mutex mutex_;
  // file_ is built from folder_, and members are initialized in the order they are declared, so
  // folder_ has to stay first.
  fs::path folder_;
  fs::path file_;
};

// ---- libsecret ------------------------------------------------------------------------

const SecretSchema* ovraSchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    // With SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it would make
    // items already stored impossible to find.
    s.name = "com.ovra.Secret";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The null name ends the attribute list. The two names before it must match those passed in
    // the store, lookup and clear calls.
    s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Runs op on its own thread with a GCancellable, giving up (and cancelling) after
// timeoutMs so a silent or prompting Secret Service never hangs the caller.
template <class R>
Expected<R> withTimeout(int timeoutMs, std::function<Expected<R>(GCancellable*)> op) {
  // State owned jointly by the caller and the worker. Whichever lets go last destroys it, so a
  // worker that finishes after the deadline still has a valid mutex, result slot and cancellable.
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Expected<R>> result;
    GCancellable* cancellable = g_cancellable_new();
    ~Shared() { g_object_unref(cancellable); }
  };
  auto shared = std::make_shared<Shared>();
  // The thread is detached because joining it would wait for the very call the deadline is meant
  // to escape. op can therefore outlive the caller, and must own whatever it captures.
  std::thread([shared, op = std::move(op)] {
    // Runs before the mutex is taken. Holding it here would keep the waiter from waking at its
    // deadline, as wait_for must lock the mutex again before it returns.
    Expected<R> r = op(shared->cancellable);
    std::lock_guard lock(shared->mutex);
    shared->result.emplace(std::move(r));
    shared->done.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  // The predicate is tested before waiting, so a result that arrived earlier is not missed, and a
  // spurious wakeup does not end the wait.
  if (shared->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return shared->result.has_value(); })) {
    return std::move(*shared->result);
  }
  // Cancelling asks the worker to stop but does not wait for it. ETIMEDOUT thus means only that no
  // answer came in time, not that a store or removal had no effect.
  g_cancellable_cancel(shared->cancellable);
  return Error{ETIMEDOUT, "Secret Service did not answer in time"};
}

// Takes ownership of error and frees it, so callers must not touch it afterwards. A null error
// leaves just the given text. The code is 0 because GError codes are not errno values, which also
// keeps them from being mistaken for ENOENT.
Error gerrorToError(GError* error, const std::string& what) {
  std::string message = what;
  if (error) {
    message += ": ";
    message += error->message ? error->message : "unknown error";
    g_error_free(error);
  }
  return Error{0, message};
}

class LibSecretBackend : public SecretBackend {
 public:
  explicit LibSecretBackend(int timeoutMs) : timeoutMs_(timeoutMs) {}

  SecretBackendKind kind() const override { return SecretBackendKind::LibSecret; }

  Status set(std::string_view service, std::string_view account, std::string_view secret) override {
    // The views are copied into strings here and the lambda captures those by value, since the
    // worker may still run after the caller's buffers are gone. get and remove do the same.
    std::string s(service), a(account), v(secret), what = describe(service, account);
    auto r = withTimeout<bool>(timeoutMs_, [s, a, v, what](GCancellable* c) -> Expected<bool> {
      GError* error = nullptr;
      std::string label = "Ovra " + s + " " + a;
      gboolean ok = secret_password_store_sync(ovraSchema(), SECRET_COLLECTION_DEFAULT,
                                               label.c_str(), v.c_str(), c, &error, "service",
                                               s.c_str(), "account", a.c_str(), nullptr);
      if (!ok) return gerrorToError(error, "cannot store " + what);
      return true;
    });
    if (!r) return r.error();
    return okStatus();
  }

  Expected<std::optional<std::string>> get(std::string_view service,
                                           std::string_view account) override {
    std::string s(service), a(account), what = describe(service, account);
    return withTimeout<std::optional<std::string>>(
        timeoutMs_, [s, a, what](GCancellable* c) -> Expected<std::optional<std::string>> {
          GError* error = nullptr;
          gchar* value = secret_password_lookup_sync(ovraSchema(), c, &error, "service", s.c_str(),
                                                     "account", a.c_str(), nullptr);
          // A null value has two meanings: with an error set the lookup failed, without one there
          // is no such item. The error has to be tested first to tell them apart.
          if (error) return gerrorToError(error, "cannot read " + what);
          if (!value) return std::optional<std::string>();
          std::optional<std::string> out{std::string(value)};
          // The value belongs to libsecret's allocator, and this call wipes the memory before
          // freeing it. The copy must be made before that.
          secret_password_free(value);
          return out;
        });
  }

  Status remove(std::string_view service, std::string_view account) override {
    std::string s(service), a(account), what = describe(service, account);
    auto r = withTimeout<bool>(timeoutMs_, [s, a, what](GCancellable* c) -> Expected<bool> {
      GError* error = nullptr;
      // The boolean result is also false when no item matched, so only the GError decides about
      // failure. This keeps removal of an absent secret successful.
      secret_password_clear_sync(ovraSchema(), c, &error, "service", s.c_str(), "account",
                                 a.c_str(), nullptr);
      if (error) return gerrorToError(error, "cannot remove " + what);
      return true;
    });
    if (!r) return r.error();
    return okStatus();
  }

 private:
  int timeoutMs_;
};

// A cheap test that avoids starting a worker when there is plainly no bus. It does not connect: a
// set address is enough, or else a socket such as /run/user/1000/bus when XDG_RUNTIME_DIR is
// /run/user/1000.
bool sessionBusLikely() {
  if (const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS"); addr && *addr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Automatic choice: forced by OVRA_SECRET_BACKEND, else libsecret when it answers with an
// unlocked default collection, else the file backend.
std::unique_ptr<SecretBackend> chooseBackend() {
  std::string forced;
  if (const char* env = std::getenv("OVRA_SECRET_BACKEND")) forced = env;
  if (forced == "memory") return SecretStore::makeMemoryBackend();
  if (forced == "file") return SecretStore::makeFileBackend(SecretStore::defaultFileFolder());
  // Reached both for "libsecret" and for the automatic choice. The probe can take the full default
  // timeout, and other store calls wait for it meanwhile.
  auto secret = SecretStore::makeLibSecretBackend();
  if (secret) {
    Log::info(kSecretsLog, "using the Secret Service");
    return std::move(*secret);
  }
  // A forced "libsecret" that fails still ends in the file backend. The extra error line tells
  // that the request was not met.
  if (forced == "libsecret")
    Log::error(kSecretsLog, secret.error().message + "; using the file backend");
  Log::info(kSecretsLog, "using the file backend (" + secret.error().message + ")");
  return SecretStore::makeFileBackend(SecretStore::defaultFileFolder());
}

// Guards backend_ of every SecretStore, not just the shared one. It is not recursive, so a method
// that holds it must not call another that locks it.
std::mutex gSharedMutex;

}  // namespace

std::string_view toString(SecretBackendKind kind) {
  switch (kind) {
    case SecretBackendKind::LibSecret:
      return "libsecret";
    case SecretBackendKind::File:
      return "file";
    case SecretBackendKind::Memory:
      return "memory";
  }
  return "unknown";
}

SecretStore::SecretStore(std::unique_ptr<SecretBackend> backend) : backend_(std::move(backend)) {}
SecretStore::~SecretStore() = default;

SecretStore& SecretStore::shared() {
  // A null backend stands for "not chosen yet"; the first operation fills it in.
  static SecretStore store(nullptr);
  return store;
}

void SecretStore::setSharedForTesting(std::unique_ptr<SecretBackend> backend) {
  // Taking the lock ensures that no operation is still inside the old backend when the assignment
  // destroys it.
  std::lock_guard lock(gSharedMutex);
  shared().backend_ = std::move(backend);
}

std::unique_ptr<SecretBackend> SecretStore::makeMemoryBackend() {
  return std::make_unique<MemoryBackend>();
}

namespace {

// The folders file backends were made for, besides the default one.
struct FileFolders {
  std::mutex mutex;
  std::vector<fs::path> folders;
};

FileFolders& fileFolders() {
  static FileFolders folders;
  return folders;
}

// The path as the file system resolves it (links followed as far as they exist), else as
// written, made absolute and normal.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(path, ec);
  if (ec) out = fs::absolute(path, ec).lexically_normal();
  return out;
}

}  // namespace

std::unique_ptr<SecretBackend> SecretStore::makeFileBackend(const fs::path& folder) {
  {
    auto& known = fileFolders();
    std::lock_guard lock(known.mutex);
    // Paths compare by spelling, so "a" and "./a" become two entries. That is harmless, as
    // holdsPath() normalizes and resolves each.
    if (std::find(known.folders.begin(), known.folders.end(), folder) == known.folders.end()) {
      known.folders.push_back(folder);
    }
  }
  return std::make_unique<FileBackend>(folder);
}

bool SecretStore::holdsPath(const fs::path& path) {
  if (path.empty()) return false;
  // The default folder is listed here directly, so it is covered before any file backend has been
  // made.
  std::vector<fs::path> folders{defaultFileFolder()};
  {
    auto& known = fileFolders();
    std::lock_guard lock(known.mutex);
    // Copies the list so that the lock is released before the file system is queried below.
    folders.insert(folders.end(), known.folders.begin(), known.folders.end());
  }
  // Both as written and as resolved: a link into the folder, or a folder reached through one.
  std::error_code ec;
  const fs::path asWritten = fs::absolute(path, ec).lexically_normal();
  const fs::path real = resolved(path);
  for (const fs::path& folder : folders) {
    // Each folder and the path are both taken in two spellings, because ".." after a link differs
    // between them: lexical normalization drops the link, resolution follows it first.
    for (const fs::path& f : {fs::absolute(folder, ec).lexically_normal(), resolved(folder)}) {
      if (isWithin(f, asWritten) || isWithin(f, real)) return true;
    }
  }
  return false;
}

Expected<std::unique_ptr<SecretBackend>> SecretStore::makeLibSecretBackend(int timeoutMs) {
  if (!sessionBusLikely()) return makeError("no session bus");
  auto probe = withTimeout<bool>(timeoutMs, [](GCancellable* c) -> Expected<bool> {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, c, &error);
    if (!service) return gerrorToError(error, "no Secret Service");
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, c, &error);
    // The service reference is dropped before the result is examined, so the early returns below
    // need not release it.
    g_object_unref(service);
    if (!collection) {
      // A null collection without an error means that no collection has the default alias.
      if (error) return gerrorToError(error, "no default Secret Service collection");
      return makeError("no default Secret Service collection");
    }
    bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    // A locked collection is turned down because using it would need an unlock prompt.
    if (locked) return makeError("the default Secret Service collection is locked");
    return true;
  });
  if (!probe) return probe.error();
  return std::unique_ptr<SecretBackend>(std::make_unique<LibSecretBackend>(timeoutMs));
}

fs::path SecretStore::defaultFileFolder() { return Paths::library() / "Secrets"; }

// Unlike add() and update(), this passes an empty service or account on to the backend, and it
// creates or overwrites alike.
Status SecretStore::set(std::string_view service, std::string_view account,
                        std::string_view secret) {
  std::lock_guard lock(gSharedMutex);
  if (!backend_) backend_ = chooseBackend();
  return backend_->set(service, account, secret);
}

Expected<std::optional<std::string>> SecretStore::find(std::string_view service,
                                                       std::string_view account) {
  std::lock_guard lock(gSharedMutex);
  if (!backend_) backend_ = chooseBackend();
  return backend_->get(service, account);
}

std::optional<std::string> SecretStore::get(std::string_view service, std::string_view account) {
  // No lock is taken here because find() takes it. The failure is logged after find() has released
  // it.
  auto r = find(service, account);
  if (!r) {
    Log::error(kSecretsLog, r.error().message);
    return std::nullopt;
  }
  return *r;
}

Status SecretStore::remove(std::string_view service, std::string_view account) {
  std::lock_guard lock(gSharedMutex);
  if (!backend_) backend_ = chooseBackend();
  return backend_->remove(service, account);
}

namespace {
Status checkAddress(std::string_view service, std::string_view account) {
  if (service.empty() || account.empty()) {
    return makeError("a secret needs a service and an account", EINVAL);
  }
  return okStatus();
}

// Whether the item exists, as a Status: ENOENT when it does not.
Status requireExisting(SecretBackend& backend, std::string_view service, std::string_view account) {
  auto current = backend.get(service, account);
  if (!current) return current.error();
  if (!current->has_value()) return makeError("no " + describe(service, account), ENOENT);
  return okStatus();
}
}  // namespace

Status SecretStore::add(std::string_view service, std::string_view account,
                        std::string_view secret) {
  if (Status st = checkAddress(service, account); !st) return st;
  std::lock_guard lock(gSharedMutex);
  if (!backend_) backend_ = chooseBackend();
  Status existing = requireExisting(*backend_, service, account);
  if (existing) return makeError(describe(service, account) + " already exists", EEXIST);
  // Only ENOENT proves absence. Any other failure, such as a Secret Service error with code 0, is
  // returned, so that an unreadable item is not overwritten.
  if (existing.error().code != ENOENT) return existing;
  return backend_->set(service, account, secret);
}

Status SecretStore::update(std::string_view service, std::string_view account,
                           std::string_view secret) {
  if (Status st = checkAddress(service, account); !st) return st;
  std::lock_guard lock(gSharedMutex);
  if (!backend_) backend_ = chooseBackend();
  // The check is needed because the backend's set() would create a missing item.
  if (Status st = requireExisting(*backend_, service, account); !st) return st;
  return backend_->set(service, account, secret);
}

Status SecretStore::removeExisting(std::string_view service, std::string_view account) {
  if (Status st = checkAddress(service, account); !st) return st;
  std::lock_guard lock(gSharedMutex);
  if (!backend_) backend_ = chooseBackend();
  // The check is needed because the backend's remove() reports success for a missing item.
  if (Status st = requireExisting(*backend_, service, account); !st) return st;
  return backend_->remove(service, account);
}

SecretBackendKind SecretStore::backendKind() const {
  std::lock_guard lock(gSharedMutex);
  // Even this const query may choose the backend, and so run the probe, which is why backend_ is
  // mutable.
  if (!backend_) backend_ = chooseBackend();
  return backend_->kind();
}

}  // namespace ovra::platform
