/*
 * Checks that Any hands its content back for the exact stored type alone, and that Expected and
 * Status carry either a value or an error with message and code.
 */
#include "platform/foundation/Any.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Expected.h"

namespace ovra::platform {
namespace {

struct SharedContent {
  int n = 0;
};

TEST(Any, CheckedGettersReturnNullForOtherTypes) {
  // The literal is stored as a std::string, not as a const char*, which is why the std::string
  // getters find it.
  Any text = "hello";
  EXPECT_TRUE(text.is<std::string>());
  ASSERT_NE(text.get<std::string>(), nullptr);
  EXPECT_EQ(*text.get<std::string>(), "hello");
  EXPECT_EQ(text.get<int>(), nullptr);
  EXPECT_EQ(text.valueOr<int>(7), 7);

  Any number = std::int64_t{5};
  EXPECT_EQ(number.valueOr<std::int64_t>(0), 5);
  EXPECT_EQ(number.get<int>(), nullptr);  // exact type only

  Any empty;
  EXPECT_FALSE(empty.hasValue());
  EXPECT_EQ(empty.get<std::string>(), nullptr);
}

TEST(Any, SharedObjects) {
  auto c = std::make_shared<SharedContent>(SharedContent{3});
  Any a = c;
  EXPECT_EQ(a.getShared<SharedContent>(), c);
  EXPECT_EQ(a.getShared<std::string>(), nullptr);
  // The copy still reaches the SharedContent with n == 3, so copying an Any keeps its shared
  // object reachable.
  Any copy = a;
  EXPECT_EQ(copy.getShared<SharedContent>()->n, 3);
}

TEST(Expected, ValueOrError) {
  Expected<int> ok = 3;
  // makeError's result converts to Expected<int>; valueOr(9) then yields 9 because no value is
  // held.
  Expected<int> bad = makeError("nope", 2);
  EXPECT_TRUE(ok);
  EXPECT_EQ(*ok, 3);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "nope");
  EXPECT_EQ(bad.error().code, 2);
  EXPECT_EQ(bad.valueOr(9), 9);
  Status s = okStatus();
  EXPECT_TRUE(s);
  Status f = makeError("x");
  EXPECT_FALSE(f);
}

}  // namespace
}  // namespace ovra::platform
