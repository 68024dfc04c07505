// The editor's keychain store: add, update, read, delete, the missing-argument and not-found
// errors, and that a password never travels inside an error or a log line. Runs on the file
// fallback, and on a real Secret Service when run-with-keyring provides one.
#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivKeyChain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/SecretStore.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using platform::SecretBackendKind;
using platform::SecretStore;

// Runs the keychain wrapper against the process-wide secret store, whose backend SetUp chooses.
// Calls name an item by service and account and report failure through an optional error, so an
// empty optional means success. The fixture derives the service name from the running test, which
// keeps items apart even in a keyring that outlives a single test. TearDown deletes the item and
// then takes the backend away.
constexpr const char* kPassword = "kc-pass-91f3-VALUE";
// The trailing space belongs to the text, and the comparisons below are exact.
constexpr const char* kNotFound = "The specified item could not be found in the keychain. ";

class QivKeyChainTest : public ::testing::Test {
 protected:
  // The environment variable selects the real service; without it, the store is a file backend
  // inside the temporary folder.
  void SetUp() override {
    if (std::getenv("OVRA_EXPECT_SECRET_SERVICE")) {
      // The keyring daemon may still be starting: ask until it answers (bounded, for a hang:
      // each attempt waits up to 2 s for an answer).
      for (int attempt = 1;; ++attempt) {
        auto backend = SecretStore::makeLibSecretBackend(2000);
        if (backend) {
          SecretStore::setSharedForTesting(std::move(*backend));
          break;
        }
        // The 300th failed attempt ends the set-up with the backend's own message. If every
        // attempt used its full 2 s, plus the 100 ms pauses, that would take about ten and a half
        // minutes.
        ASSERT_LT(attempt, 300) << backend.error().message;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      // Guards against a run that was meant for the real service but is using some other backend.
      ASSERT_EQ(SecretStore::shared().backendKind(), SecretBackendKind::LibSecret);
    } else {
      SecretStore::setSharedForTesting(
          SecretStore::makeFileBackend(dir_.path() / "Library" / "Secrets"));
    }
    service_ = "com.ovra.test." +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    (void)QivKeyChain::deleteWithService(service_, std::string("me"));
    // Must come after the deletion above, which still needs the backend that holds the item.
    SecretStore::setSharedForTesting(nullptr);
  }

  platform::testing::TempDir dir_;
  std::string service_;
};

TEST_F(QivKeyChainTest, SaveAddsThenUpdatesAndTheReadGivesThePassword) {
  // Created before the first call, so the checks at the end cover both saves and both reads.
  platform::LogCapture capture;
  EXPECT_FALSE(QivKeyChain::saveKeychainWithService(service_, std::string("me"), kPassword));
  auto first = QivKeyChain::queryKeychainWithService(service_, std::string("me"));
  EXPECT_FALSE(first.error);
  EXPECT_EQ(first.password.value_or(""), kPassword);

  // Saving again under the same service and account replaces the password instead of failing as a
  // duplicate.
  EXPECT_FALSE(QivKeyChain::saveKeychainWithService(service_, std::string("me"), "second"));
  auto second = QivKeyChain::queryKeychainWithService(service_, std::string("me"));
  EXPECT_FALSE(second.error);
  EXPECT_EQ(second.password.value_or(""), "second");
  EXPECT_FALSE(capture.contains(kPassword));
  EXPECT_FALSE(capture.contains("second"));
}

TEST_F(QivKeyChainTest, FailuresAreErrorsOfCode1000WithTheStatusText) {
  struct Case {
    const char* what;
    std::optional<QivKeyChainError> error;
    const char* description;
  };
  const std::optional<std::string> none;
  const std::optional<std::string> me = std::string("me");
  // The calls run in this order while the array is being built, before any check. The first three
  // find no item, so they must come back as not found; the others each lack an argument.
  const Case cases[] = {
      {"delete missing", QivKeyChain::deleteWithService(service_, me), kNotFound},
      {"update missing", QivKeyChain::updateKeychainWithService(service_, me, "x"), kNotFound},
      {"query missing", QivKeyChain::queryKeychainWithService(service_, me).error, kNotFound},
      {"save no account", QivKeyChain::saveKeychainWithService(service_, none, "x"), "参数无效"},
      {"save no password", QivKeyChain::saveKeychainWithService(service_, me, none), "参数无效"},
      {"query no service", QivKeyChain::queryKeychainWithService(none, me).error, "参数无效"},
      {"delete no account", QivKeyChain::deleteWithService(service_, none), "参数无效"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.error) << c.what;
    EXPECT_EQ(c.error->code, 1000) << c.what;
    EXPECT_EQ(c.error->domain, QivKeyChain::kErrorDomain) << c.what;
    EXPECT_EQ(c.error->localizedDescription, c.description) << c.what;
  }
  // The missing-argument calls left the store alone.
  EXPECT_FALSE(SecretStore::shared().get(service_, "me").has_value());
}

TEST_F(QivKeyChainTest, DeleteRemovesTheItem) {
  // Asserted, because without a stored item the deletion below would fail for an unrelated reason.
  ASSERT_FALSE(QivKeyChain::saveKeychainWithService(service_, std::string("me"), kPassword));
  EXPECT_FALSE(QivKeyChain::deleteWithService(service_, std::string("me")));
  auto gone = QivKeyChain::queryKeychainWithService(service_, std::string("me"));
  EXPECT_FALSE(gone.password);
  ASSERT_TRUE(gone.error);
  EXPECT_EQ(gone.error->localizedDescription, kNotFound);
}

TEST_F(QivKeyChainTest, StatusErrorsFollowTheirTable) {
  EXPECT_FALSE(QivKeyChain::errorWithErrorCode(0));
  auto duplicate = QivKeyChain::errorWithErrorCode(QivKeyChain::kStatusDuplicateItem);
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->code, 1000);
  EXPECT_EQ(duplicate->localizedDescription, "The specified item already exists in the keychain. ");
  // A status with no text expected here still has to produce an error, with the same code 1000.
  auto other = QivKeyChain::errorWithErrorCode(-1);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->code, 1000);
  // Giving a message bypasses the table: even status 0 then yields an error, and its code stays 0
  // instead of becoming 1000.
  auto withMessage = QivKeyChain::errorWithErrorCode(0, "done");
  ASSERT_TRUE(withMessage);
  EXPECT_EQ(withMessage->code, 0);
  EXPECT_EQ(withMessage->localizedDescription, "done");
}

}  // namespace
}  // namespace ovra
