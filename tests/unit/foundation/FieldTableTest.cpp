/*
 * Exercises tables that map JSON keys to struct members, so that decoding, encoding and copying
 * need no hand-written code per model. Each model exposes a static fields() table, and the helpers
 * decodeFields, encodeFields, copyFields and modelFromJson work on the model through it. Decoding
 * is lenient: values are converted where possible, null clears a member, and an absent key or
 * unusable type leaves it alone. Nested models are held by shared_ptr and handled through their
 * own tables, while custom fields supply their own three functions.
 */
#include "platform/foundation/FieldTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovra::platform {
namespace {

// The numbers are the JSON form: encoding writes Failed as 2 and decoding reads 2 or "1" back, so
// renumbering would change the format.
enum class SendState { Sending = 0, Sent = 1, Failed = 2 };

// Tests build this with Mention{"u1", "n"}, so the members must stay an aggregate in this order.
struct Mention {
  std::string userId;
  std::string name;
  static const FieldTable<Mention>& fields() {
    // A function-local static is built once, on the first call, so the returned reference stays
    // valid for later callers.
    static const auto t =
        FieldTable<Mention>().field("userId", &Mention::userId).field("name", &Mention::name);
    return t;
  }
};

// Base model whose table is handed to TextContent, to show that inherited members take part.
struct Content {
  std::string msgId;
  std::int64_t timestamp = 0;
  static const FieldTable<Content>& fields() {
    static const auto t = FieldTable<Content>()
                              .field("msgId", &Content::msgId)
                              .field("timestamp", &Content::timestamp);
    return t;
  }
};

struct TextContent : Content {
  std::string content;
  int count = 0;
  double ratio = 0;
  bool read = false;
  SendState state = SendState::Sending;
  std::vector<std::string> tags;
  std::vector<std::int64_t> ids;
  Json extra;
  std::shared_ptr<Mention> author;
  std::vector<std::shared_ptr<Mention>> mentions;
  // A model of the type being described. Its table cannot be fetched while t in fields() is still
  // being built, because that would re-enter the initialisation of the static; the lookup has to
  // wait until a value is processed.
  std::shared_ptr<TextContent> quoted;
  std::string note;

  static const FieldTable<TextContent>& fields() {
    // Starting from the base table brings in msgId and timestamp; without it those keys would be
    // unknown here and ignored.
    static const auto t = FieldTable<TextContent>(Content::fields())
                              .field("content", &TextContent::content)
                              .field("count", &TextContent::count)
                              .field("ratio", &TextContent::ratio)
                              .field("read", &TextContent::read)
                              .field("state", &TextContent::state)
                              .field("tags", &TextContent::tags)
                              .field("ids", &TextContent::ids)
                              .field("extra", &TextContent::extra)
                              .field("author", &TextContent::author)
                              .field("mentions", &TextContent::mentions)
                              .field("quoted", &TextContent::quoted)
                              .field("note", &TextContent::note, {.omitIfEmpty = true});
    return t;
  }
};

// The kind comes from the member's C++ type alone. Both integer widths and the enum share Integer,
// so the conversion back to the member's own type has to happen in the accessor.
TEST(FieldTable, KindsAreDeducedFromMemberTypes) {
  EXPECT_EQ(fieldKindOf<std::string>(), FieldKind::Text);
  EXPECT_EQ(fieldKindOf<int>(), FieldKind::Integer);
  EXPECT_EQ(fieldKindOf<std::int64_t>(), FieldKind::Integer);
  EXPECT_EQ(fieldKindOf<SendState>(), FieldKind::Integer);
  EXPECT_EQ(fieldKindOf<double>(), FieldKind::Double);
  EXPECT_EQ(fieldKindOf<bool>(), FieldKind::Bool);
  EXPECT_EQ(fieldKindOf<std::vector<std::string>>(), FieldKind::TextArray);
  EXPECT_EQ(fieldKindOf<Json>(), FieldKind::Json);
  EXPECT_EQ(fieldKindOf<std::shared_ptr<Mention>>(), FieldKind::Model);
  EXPECT_EQ(fieldKindOf<std::vector<std::shared_ptr<Mention>>>(), FieldKind::ModelArray);
  EXPECT_EQ(TextContent::fields().find("msgId")->kind, FieldKind::Text);  // inherited
}

// Each case decodes {key: value} into a model whose fields start non-empty, then checks
// one field's text form.
TEST(FieldTable, LenientDecodingTable) {
  struct Case {
    const char* key;
    Json value;
    std::string expected;  // of the field after decoding, via probe()
  };
  // A case whose key has no branch here yields "?" and fails, so a new key needs a branch as well.
  // std::to_string prints doubles with six decimals, which is why 0.25 is expected as 0.250000.
  auto probe = [](const TextContent& m, const std::string& key) -> std::string {
    if (key == "content") return m.content;
    if (key == "msgId") return m.msgId;
    if (key == "count") return std::to_string(m.count);
    if (key == "timestamp") return std::to_string(m.timestamp);
    if (key == "ratio") return std::to_string(m.ratio);
    if (key == "read") return m.read ? "true" : "false";
    if (key == "state") return std::to_string(static_cast<int>(m.state));
    if (key == "tags") return Json(m.tags).dump();
    if (key == "ids") return Json(m.ids).dump();
    if (key == "extra") return m.extra.dump();
    return "?";
  };
  // Three outcomes are mixed here. A convertible value is converted: "10abc" gives 10, and "abc"
  // gives 0 because it has no leading digits. Null resets the member to its empty value. A type
  // that cannot serve leaves the old value, so an array for count keeps 5 and text for tags keeps
  // ["x"]. Inside an array, an unreadable number is not dropped but becomes 0, so 1, "2", "x"
  // gives [1,2,0].
  const Case cases[] = {
      {"content", "hi", "hi"},
      {"content", 12, "12"},  // number for a text field -> decimal text
      {"content", 2.5, "2.5"},
      {"content", 3.0, "3"},
      {"content", true, "1"},
      {"content", nullptr, ""},              // null clears
      {"content", Json::object(), "start"},  // unusable type leaves it
      {"msgId", 1234567890123, "1234567890123"},
      {"count", "10abc", "10"},  // numeric text for a number field
      {"count", "abc", "0"},
      {"count", 7.9, "7"},
      {"count", true, "1"},
      {"count", nullptr, "0"},
      {"count", Json::array(), "5"},
      {"timestamp", "1700000000123", "1700000000123"},
      {"ratio", "0.25", "0.250000"},
      {"ratio", 1, "1.000000"},
      {"read", "YES", "true"},
      {"read", "true", "true"},
      {"read", 1, "true"},
      {"read", "y", "true"},
      {"read", "NO", "false"},
      {"read", 0, "false"},
      {"read", nullptr, "false"},
      {"state", 2, "2"},
      {"state", "1", "1"},
      {"tags", Json::array({"a", 1, 2.5, true}), R"(["a","1","2.5","1"])"},
      {"tags", nullptr, "[]"},
      {"tags", "not-an-array", R"(["x"])"},
      {"ids", Json::array({1, "2", "x"}), "[1,2,0]"},
      {"extra", Json{{"k", 1}}, R"({"k":1})"},
      {"extra", nullptr, "null"},
  };
  for (const auto& c : cases) {
    // A fresh model for each case, filled with recognisable start values, so that a member left
    // alone can be told from one that was cleared. For count, 5 means untouched and 0 means reset
    // or unreadable.
    TextContent m;
    m.content = "start";
    m.msgId = "start";
    m.count = 5;
    m.read = true;
    m.ratio = 9;
    m.state = SendState::Sent;
    m.tags = {"x"};
    m.extra = Json{{"old", true}};
    Json obj = {{c.key, c.value}};
    // The result is true even when the value is unusable for its field; a failed conversion is not
    // reported.
    ASSERT_TRUE(TextContent::fields().decode(m, obj));
    EXPECT_EQ(probe(m, c.key), c.expected) << c.key << " <- " << c.value.dump();
  }
}

TEST(FieldTable, AbsentKeysLeaveMembersAndUnknownKeysAreIgnored) {
  TextContent m;
  m.content = "keep";
  m.count = 3;
  ASSERT_TRUE(decodeFields(m, Json{{"unknown", 1}, {"msgId", "m1"}}));
  EXPECT_EQ(m.content, "keep");
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(m.msgId, "m1");
  // The return value tells whether the input was a JSON object at all, so arrays and plain text
  // are refused.
  EXPECT_FALSE(decodeFields(m, Json::array()));
  EXPECT_FALSE(decodeFields(m, Json("text")));
}

TEST(FieldTable, NestedModelsAndArraysOfModels) {
  // The text element among the mentions is no model and is skipped, which leaves two entries. The
  // second one's userId is the number 3 and arrives as the text "3".
  Json payload = {
      {"author", {{"userId", "u1"}, {"name", "小明"}}},
      {"mentions", Json::array({{{"userId", "u2"}}, "skip-me", {{"userId", 3}}})},
      {"quoted", {{"content", "earlier"}, {"msgId", "q1"}}},
  };
  auto m = modelFromJson<TextContent>(payload);
  // modelFromJson returns a pointer-like result, which is checked before the members are read
  // through it.
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->author);
  EXPECT_EQ(m->author->name, "小明");
  ASSERT_EQ(m->mentions.size(), 2u);
  EXPECT_EQ(m->mentions[1]->userId, "3");
  ASSERT_TRUE(m->quoted);
  EXPECT_EQ(m->quoted->content, "earlier");

  // Null drops the nested model and empties the array, whereas leaving the keys out would have
  // kept both.
  decodeFields(*m, Json{{"author", nullptr}, {"mentions", nullptr}});
  EXPECT_FALSE(m->author);
  EXPECT_TRUE(m->mentions.empty());
}

TEST(FieldTable, EncodeWritesEveryFieldOnce) {
  TextContent m;
  m.msgId = "m1";
  m.timestamp = 1700000000123;
  m.content = "hello";
  m.count = 2;
  m.read = true;
  m.state = SendState::Failed;
  m.tags = {"a"};
  // Set so that encoding has to descend into a nested model; quoted stays null to show the
  // opposite case.
  m.author = std::make_shared<Mention>(Mention{"u1", "n"});
  Json out = encodeFields(m);
  EXPECT_EQ(out["msgId"], "m1");
  EXPECT_EQ(out["timestamp"], 1700000000123);
  EXPECT_EQ(out["content"], "hello");
  EXPECT_EQ(out["count"], 2);
  EXPECT_EQ(out["read"], true);
  EXPECT_EQ(out["state"], 2);
  EXPECT_EQ(out["tags"], Json::array({"a"}));
  EXPECT_EQ(out["author"], (Json{{"userId", "u1"}, {"name", "n"}}));
  // contains() is used because operator[] on a non-const Json would insert the missing key. A null
  // model and an empty omitIfEmpty text are left out, but an empty array is still written, as
  // mentions shows.
  EXPECT_FALSE(out.contains("quoted"));  // null pointer left out
  EXPECT_FALSE(out.contains("note"));    // omitIfEmpty
  EXPECT_EQ(out["mentions"], Json::array());

  TextContent back;
  decodeFields(back, out);
  // The two JSON forms are compared, not the structs, because author is a pointer and the decoded
  // copy lives at another address.
  EXPECT_EQ(encodeFields(back), out);
}

// Copying must not share nested objects, or a change to one message would show up in the other.
TEST(FieldTable, CopyDeepCopiesNestedModels) {
  TextContent m;
  m.msgId = "m1";
  m.author = std::make_shared<Mention>(Mention{"u1", "n"});
  m.mentions = {std::make_shared<Mention>(Mention{"u2", "x"})};
  TextContent c;
  copyFields(c, m);
  EXPECT_EQ(c.msgId, "m1");
  ASSERT_TRUE(c.author);
  // The pointers must differ while the contents agree, both for a single model and for array
  // elements.
  EXPECT_NE(c.author, m.author);
  EXPECT_EQ(c.author->userId, "u1");
  ASSERT_EQ(c.mentions.size(), 1u);
  EXPECT_NE(c.mentions[0], m.mentions[0]);
  // Changing the source after the copy proves the separation: the copy still reads u1.
  m.author->userId = "changed";
  EXPECT_EQ(c.author->userId, "u1");
}

TEST(FieldTable, CustomFields) {
  // A field with no matching member type, handled by functions for decoding, encoding and copying,
  // passed in that order.
  struct Odd {
    std::string joined;
    static const FieldTable<Odd>& fields() {
      static const auto t = FieldTable<Odd>().custom(
          "parts",
          [](Odd& o, const Json& v) {
            // Clearing comes before the type check, so a value that is not an array empties the
            // member, unlike the built-in kinds, which keep the old value.
            o.joined.clear();
            if (!v.is_array()) return;
            // Elements that are not text add nothing to the joined string.
            for (const auto& p : v) o.joined += p.is_string() ? p.get<std::string>() : "";
          },
          [](const Odd& o) -> std::optional<Json> { return Json::array({o.joined}); },
          [](Odd& d, const Odd& s) { d.joined = s.joined; });
      return t;
    }
  };
  Odd o;
  // The inner list becomes a JSON array of two strings. Decoding joins them to "ab" and encoding
  // writes one element, so this field does not restore its original input.
  decodeFields(o, Json{{"parts", {"a", "b"}}});
  EXPECT_EQ(o.joined, "ab");
  EXPECT_EQ(encodeFields(o)["parts"], Json::array({"ab"}));
}

}  // namespace
}  // namespace ovra::platform
