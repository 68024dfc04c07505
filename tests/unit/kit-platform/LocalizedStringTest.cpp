/*
 * Checks that a text is looked up in the table the host installs and comes back unchanged when it
 * has no entry.
 */
#include "platform/foundation/LocalizedString.h"

#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

TEST(LocalizedString, TheHostsEntryElseTheKey) {
  EXPECT_EQ(localizedString("星期一"), "星期一");
  setLocalizedStrings({{"星期一", "Monday"}, {"error.initRecorderFail", "No microphone"}});
  EXPECT_EQ(localizedString("星期一"), "Monday");
  EXPECT_EQ(localizedString("error.initRecorderFail"), "No microphone");
  EXPECT_EQ(localizedString("一月"), "一月");
  EXPECT_EQ(localizedString(""), "");
  // The table is shared by the process; installing an empty one removes the entries for later
  // tests too.
  setLocalizedStrings({});
  EXPECT_EQ(localizedString("星期一"), "星期一");
}

}  // namespace
}  // namespace ovra::platform
