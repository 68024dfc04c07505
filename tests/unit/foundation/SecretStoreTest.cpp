/*
 * Tests storing, replacing and removing secrets through several backends, and checks that a
 * secret's text stays out of the defaults file, the log and error messages. exerciseBackend runs
 * one shared cycle on a bare backend, while other cases go through SecretStore, either around a
 * backend of their own or as the shared instance. The shared instance outlives a single test, so
 * the cases that use it replace or drop it explicitly.
 */
#include "platform/foundation/SecretStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform {
namespace {
namespace fs = std::filesystem;

// An unusual text, so finding it in a file or message means that it leaked and is no chance match.
constexpr std::string_view kSecret = "s3cr3t-VALUE-7f1e2d";

// Expects a backend with nothing stored under svc/acct and leaves that address empty again, so a
// caller that needs an item afterwards must store it itself.
void exerciseBackend(SecretBackend& b) {
  ASSERT_TRUE(b.set("svc", "acct", kSecret));
  auto got = b.get("svc", "acct");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->value_or(""), kSecret);
  // Two layers: the outer result says whether the lookup worked, the inner optional whether the
  // item exists. A missing item is a successful lookup with nothing in it.
  auto missing = b.get("svc", "other");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  ASSERT_TRUE(b.set("svc", "acct", "second"));
  EXPECT_EQ(b.get("svc", "acct")->value_or(""), "second");
  ASSERT_TRUE(b.remove("svc", "acct"));
  EXPECT_FALSE(b.get("svc", "acct")->has_value());
  // Plain remove accepts an item that is already gone; removeExisting is the form that reports it.
  EXPECT_TRUE(b.remove("svc", "acct"));
}

TEST(SecretStore, MemoryBackend) {
  auto b = SecretStore::makeMemoryBackend();
  EXPECT_EQ(b->kind(), SecretBackendKind::Memory);
  exerciseBackend(*b);
}

TEST(SecretStore, FileBackendKeepsA0600FileInA0700Folder) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "Library" / "Secrets";
  auto b = SecretStore::makeFileBackend(folder);
  EXPECT_EQ(b->kind(), SecretBackendKind::File);
  exerciseBackend(*b);
  // The shared cycle ended with a remove, so an item is stored again for the checks on the file
  // and for the second backend.
  ASSERT_TRUE(b->set("svc", "acct", kSecret));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / "secrets.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The first backend is still alive, so the value can be found here only if set had already
  // written it to disk.
  auto again = SecretStore::makeFileBackend(folder);
  EXPECT_EQ(again->get("svc", "acct")->value_or(""), kSecret);
}

TEST(SecretStore, SecretsNeverReachTheDefaultsFileOrTheLog) {
  testing::TempDir dir;
  LogCapture capture;  // every prefix on
  // Has to follow TempDir: the standard defaults are then set up afresh and their file lands in
  // this test's Preferences folder.
  UserDefaults::resetForTesting();
  SecretStore::setSharedForTesting(SecretStore::makeFileBackend(SecretStore::defaultFileFolder()));
  auto& store = SecretStore::shared();
  ASSERT_TRUE(store.set("com.ovra.kox", "accessSecret", kSecret));
  ASSERT_TRUE(UserDefaults::standard().setString("KoxUserId", "u1"));
  EXPECT_EQ(store.get("com.ovra.kox", "accessSecret").value_or(""), kSecret);

  // A failing store (its folder is a file) reports without the value.
  auto broken = SecretStore::makeFileBackend(dir.path() / "Documents" / "notafolder" / "x");
  // A regular file now stands where the backend needs a parent folder, so it cannot create "x"
  // below it and the next set must fail.
  ASSERT_TRUE(writeFileAtomically(Paths::documents() / "notafolder", "file"));
  Status failed = broken->set("svc", "acct", kSecret);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error().message.find(kSecret), std::string::npos);

  auto defaults = readFile(UserDefaults::standard().file());
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->find(kSecret), std::string::npos);
  // Walks the whole Preferences folder, so a secret in a differently named or leftover file would
  // be found too.
  for (const auto& entry : fs::recursive_directory_iterator(Paths::preferences())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(readFile(entry.path())->find(kSecret), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(capture.contains(kSecret));
  // Drops the shared store while its folder still exists, so later tests do not inherit a backend
  // that points into a removed TempDir.
  SecretStore::setSharedForTesting(nullptr);
  UserDefaults::resetForTesting();
}

// The strict forms on each backend kind that can run here: add refuses an existing item,
// update and removeExisting a missing one, and an empty address never reaches the backend.
TEST(SecretStore, StrictFormsTellExistingFromMissingItems) {
  testing::TempDir dir;
  std::vector<std::unique_ptr<SecretBackend>> backends;
  backends.push_back(SecretStore::makeMemoryBackend());
  backends.push_back(SecretStore::makeFileBackend(dir.path() / "Secrets"));
  for (auto& backend : backends) {
    // The kind is read before the next line moves the backend away and leaves this pointer null.
    SCOPED_TRACE(std::string(toString(backend->kind())));
    SecretStore store(std::move(backend));
    struct Step {
      const char* what;
      std::function<Status()> run;
      int code;  // 0: succeeds
    };
    // The steps run in this order on one store and build on each other: "add again" needs the item
    // from "add new", and "remove again" needs it gone. The codes are errno values that the Status
    // must carry.
    const std::vector<Step> steps = {
        {"update missing", [&] { return store.update("svc", "acct", "x"); }, ENOENT},
        {"remove missing", [&] { return store.removeExisting("svc", "acct"); }, ENOENT},
        {"add new", [&] { return store.add("svc", "acct", kSecret); }, 0},
        {"add again", [&] { return store.add("svc", "acct", "other"); }, EEXIST},
        {"update existing", [&] { return store.update("svc", "acct", "second"); }, 0},
        {"empty account", [&] { return store.add("svc", "", "x"); }, EINVAL},
        {"empty service", [&] { return store.removeExisting("", "acct"); }, EINVAL},
        {"remove existing", [&] { return store.removeExisting("svc", "acct"); }, 0},
        {"remove again", [&] { return store.removeExisting("svc", "acct"); }, ENOENT},
    };
    // The updated value has to be read in mid-sequence, because a later step removes the item.
    std::optional<std::string> afterUpdate;
    for (const auto& step : steps) {
      Status st = step.run();
      EXPECT_EQ(st.ok(), step.code == 0) << step.what;
      if (step.code != 0) {
        EXPECT_EQ(st.error().code, step.code) << step.what;
        EXPECT_EQ(st.error().message.find(kSecret), std::string::npos) << step.what;
      }
      if (std::string(step.what) == "update existing") afterUpdate = store.get("svc", "acct");
    }
    EXPECT_EQ(afterUpdate.value_or(""), "second");
    EXPECT_FALSE(store.get("svc", "acct").has_value());
  }
}

TEST(SecretStore, SharedHonoursTheForcedBackend) {
  // ctest runs this binary with OVRA_SECRET_BACKEND=memory.
  ::setenv("OVRA_SECRET_BACKEND", "memory", 1);
  // Dropping the shared store after setting the variable makes the next shared() call choose its
  // backend anew instead of keeping an earlier one.
  SecretStore::setSharedForTesting(nullptr);
  EXPECT_EQ(SecretStore::shared().backendKind(), SecretBackendKind::Memory);
  ASSERT_TRUE(SecretStore::shared().set("a", "b", "c"));
  EXPECT_EQ(SecretStore::shared().get("a", "b"), "c");
}

TEST(SecretStore, LibSecretProbeAnswersWithOrWithoutASessionBus) {
  // The probe gives up after its own timeout; the wait here only catches a hang.
  auto probe =
      std::async(std::launch::async, [] { return SecretStore::makeLibSecretBackend(1000); });
  ASSERT_EQ(probe.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto backend = probe.get();
  // Both outcomes are valid, as a machine may have no session bus; only a backend that was found
  // is checked further.
  if (backend) {
    EXPECT_EQ((*backend)->kind(), SecretBackendKind::LibSecret);
  }
}

}  // namespace
}  // namespace ovra::platform
