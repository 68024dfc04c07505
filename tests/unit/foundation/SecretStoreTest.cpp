#include "platform/foundation/SecretStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kSecret = "s3cr3t-VALUE-7f1e2d";

void exerciseBackend(SecretBackend& b) {
  ASSERT_TRUE(b.set("svc", "acct", kSecret));
  auto got = b.get("svc", "acct");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->value_or(""), kSecret);
  auto missing = b.get("svc", "other");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  ASSERT_TRUE(b.set("svc", "acct", "second"));
  EXPECT_EQ(b.get("svc", "acct")->value_or(""), "second");
  ASSERT_TRUE(b.remove("svc", "acct"));
  EXPECT_FALSE(b.get("svc", "acct")->has_value());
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
  ASSERT_TRUE(b->set("svc", "acct", kSecret));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / "secrets.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto again = SecretStore::makeFileBackend(folder);
  EXPECT_EQ(again->get("svc", "acct")->value_or(""), kSecret);
}

TEST(SecretStore, SecretsNeverReachTheDefaultsFileOrTheLog) {
  testing::TempDir dir;
  LogCapture capture;  // every prefix on
  UserDefaults::resetForTesting();
  SecretStore::setSharedForTesting(SecretStore::makeFileBackend(SecretStore::defaultFileFolder()));
  auto& store = SecretStore::shared();
  ASSERT_TRUE(store.set("com.ovra.kox", "accessSecret", kSecret));
  ASSERT_TRUE(UserDefaults::standard().setString("KoxUserId", "u1"));
  EXPECT_EQ(store.get("com.ovra.kox", "accessSecret").value_or(""), kSecret);

  // A failing store (its folder is a file) reports without the value.
  auto broken = SecretStore::makeFileBackend(dir.path() / "Documents" / "notafolder" / "x");
  ASSERT_TRUE(writeFileAtomically(Paths::documents() / "notafolder", "file"));
  Status failed = broken->set("svc", "acct", kSecret);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error().message.find(kSecret), std::string::npos);

  auto defaults = readFile(UserDefaults::standard().file());
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->find(kSecret), std::string::npos);
  for (const auto& entry : fs::recursive_directory_iterator(Paths::preferences())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(readFile(entry.path())->find(kSecret), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(capture.contains(kSecret));
  SecretStore::setSharedForTesting(nullptr);
  UserDefaults::resetForTesting();
}

TEST(SecretStore, SharedHonoursTheForcedBackend) {
  // ctest runs this binary with OVRA_SECRET_BACKEND=memory.
  ::setenv("OVRA_SECRET_BACKEND", "memory", 1);
  SecretStore::setSharedForTesting(nullptr);
  EXPECT_EQ(SecretStore::shared().backendKind(), SecretBackendKind::Memory);
  ASSERT_TRUE(SecretStore::shared().set("a", "b", "c"));
  EXPECT_EQ(SecretStore::shared().get("a", "b"), "c");
}

TEST(SecretStore, LibSecretProbeAnswersQuickly) {
  // With or without a session bus, the probe must not hang.
  auto start = std::chrono::steady_clock::now();
  auto backend = SecretStore::makeLibSecretBackend(1000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  if (backend) {
    EXPECT_EQ((*backend)->kind(), SecretBackendKind::LibSecret);
  }
}

}  // namespace
}  // namespace ovra::platform
