/*
 * Checks the warnings written when a kit request fails. onError takes a description of the attempt
 * and returns a callback that logs it with the error code and text, while write logs a failure
 * that has no code. Addresses in the text lose their query and fragment before they reach the log,
 * and LogCapture lets the tests read what was written.
 */
#include "OvraClientKit/Category/KitFailureLog.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"

namespace ovra {
namespace {

TEST(KitFailureLog, ErrorCallbackWritesOneWarningNamingTheAttemptCodeAndText) {
  platform::LogCapture capture;
  KitFailureLog::ErrorCallback onError = KitFailureLog::onError("opening the session");
  onError(20002, "会话不存在");
  KitFailureLog::write("loading the survey page", "net::ERR_CONNECTION_REFUSED");

  const auto records = capture.records();
  // Must be an ASSERT, because the records are indexed below.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, platform::LogLevel::Warning);
  EXPECT_EQ(records[0].text,
            "OvraClientKit warning: opening the session failed (20002): 会话不存在");
  EXPECT_EQ(records[1].text,
            "OvraClientKit warning: loading the survey page failed: net::ERR_CONNECTION_REFUSED");
}

TEST(KitFailureLog, AddressesInTheTextLoseTheirQueries) {
  struct Case {
    const char* text;
    const char* written;
  };
  // The cut runs to the next blank or quote, so the quote survives but the full stop after #frag
  // goes with the fragment.
  const Case cases[] = {
      {"no address here", "no address here"},
      {"GET https://h/p?sign=abc&t=1 gave 403", "GET https://h/p gave 403"},
      {"\"http://a/x?token=s\" then https://b/y#frag.", "\"http://a/x\" then https://b/y"},
      {"ends with https://h/p?sig=1", "ends with https://h/p"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(KitFailureLog::redactedText(c.text), c.written) << c.text;

  platform::LogCapture capture;
  KitFailureLog::onError("fetching the picture")(404, "https://h/p.png?Signature=secret");
  EXPECT_FALSE(capture.contains("secret"));
  EXPECT_TRUE(capture.contains("fetching the picture failed (404): https://h/p.png"));
}

}  // namespace
}  // namespace ovra
