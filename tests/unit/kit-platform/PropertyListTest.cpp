/*
 * Checks that XML and binary property lists are turned into JSON, and that bad input gives an
 * error whose message says why. Small builders make the input: wrap() adds the XML frame, nested()
 * the depth, and the binary helpers raw bytes. The parser is tried on bytes in memory first, then
 * through readPropertyList on files in a temporary folder, where the size cap and the refusal of
 * links are checked.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform {
namespace {

std::string wrap(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

TEST(PropertyList, XmlValuesBecomeJson) {
  // JSON has no date or byte type, so the date and the base64 data are expected as their text.
  const auto value =
      parsePropertyList(wrap("<dict><key>text</key><string>微笑 &amp; more</string>"
                             "<key>n</key><integer>-5</integer><key>r</key><real>0.5</real>"
                             "<key>yes</key><true/><key>no</key><false/>"
                             "<key>when</key><date>2001-01-02T00:00:00Z</date>"
                             "<key>bytes</key><data>AAE=</data>"
                             "<key>list</key><array><string>a</string><dict/></array></dict>"));
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ(*value, Json::parse(R"({"text": "微笑 & more", "n": -5, "r": 0.5, "yes": true,
      "no": false, "when": "2001-01-02T00:00:00Z", "bytes": "AAE=", "list": ["a", {}]})"));
}

// {"name": "微笑", "n": 7, "on": true} as the binary format writes it.
std::string binaryDict() {
  // The explicit length keeps the zero bytes; without it the string would end at the first one.
  return std::string(
      "\x62\x70\x6c\x69\x73\x74\x30\x30\xd3\x01\x03\x05\x02\x04\x06\x54\x6e\x61\x6d\x65\x62\x5f"
      "\xae\x7b\x11\x51\x6e\x10\x07\x52\x6f\x6e\x09\x08\x0f\x14\x19\x1b\x1d\x20\x00\x00\x00\x00"
      "\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x21",
      72);
}

// The same with the key "name" spelt "n\0me".
std::string binaryDictWithNulKey() {
  std::string bytes = binaryDict();
  // Overwriting the "a" in place keeps the length, so the offsets later in the list still hold.
  bytes[0x11] = '\0';
  return bytes;
}

TEST(PropertyList, BinaryListsAreRead) {
  const std::string bytes = binaryDict();
  const auto value = parsePropertyList(bytes);
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ(*value, Json::parse(R"({"name": "微笑", "n": 7, "on": true})"));
  // Cut anywhere, the same list is refused as a whole.
  for (std::size_t cut : {8u, 20u, 40u, 71u}) {
    EXPECT_FALSE(parsePropertyList(bytes.substr(0, cut))) << "cut at " << cut;
  }
}

// The innermost array is empty, so depth counts the arrays exactly, without the plist element
// around them.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<array>";
  for (int i = 0; i < depth; ++i) s += "</array>";
  return s;
}

// A binary list claiming many objects in its trailer.
std::string binaryWithObjects(std::uint64_t objects) {
  std::string bytes = "bplist00";
  bytes.push_back('\xa0');
  bytes += std::string("\x08", 1);  // offset table
  std::string trailer(6, '\0');
  trailer += '\x01';
  trailer += '\x01';
  // The count is written as eight bytes, highest first: 3 becomes seven zero bytes and a 3.
  for (int shift = 56; shift >= 0; shift -= 8) trailer += char((objects >> shift) & 0xff);
  trailer += std::string(8, '\0');
  // The offset table starts at byte 9, after the eight header bytes and the single object byte.
  trailer += std::string(7, '\0') + '\x09';
  return bytes + trailer;
}

TEST(PropertyList, BadInputIsAnErrorNamingWhy) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* because;
  };
  // The expected texts are fragments searched for in the message. A claim of 3 objects fails
  // because only one table byte stands before the trailer, while 1 << 20 is refused for the number
  // itself.
  const Case cases[] = {
      {"empty", "", "empty"},
      {"not a list", "hello, world", "not a property list"},
      {"unclosed", wrap("<dict><key>a</key><string>b</string>"), "not a property list"},
      {"text not UTF-8", wrap("<string>\xff\xfe</string>"), "not UTF-8"},
      {"key not UTF-8", wrap("<dict><key>\xc3</key><string>x</string></dict>"), "UTF-8"},
      {"deep XML", wrap(nested(kMaxPropertyListDepth + 1)), "nested too deeply"},
      {"deep XML beyond the parser", wrap(nested(300000)), "nested too deeply"},
      {"binary with too many objects", binaryWithObjects(1u << 20), "too many objects"},
      {"binary trailer only", "bplist00", "too short"},
      {"NUL in text", wrap(std::string("<string>a\0b</string>", 21)), "NUL character"},
      {"NUL in a key", wrap(std::string("<dict><key>a\0</key><true/></dict>", 33)), "NUL"},
      {"NUL reference", wrap("<string>a&#x000;b</string>"), "NUL character"},
      {"decimal NUL reference", wrap("<string>&#0;</string>"), "NUL character"},
      {"binary key with NUL", binaryDictWithNulKey(), "NUL character"},
      {"binary offsets out of range", binaryWithObjects(3), "not a property list"},
  };
  for (const auto& c : cases) {
    // The deepest case holds 300000 pairs of 15 bytes, about 4.5 million, so a cap of 8 MiB lets
    // the depth and not the size refuse it.
    const auto value = parsePropertyList(c.bytes, std::size_t{8} << 20);
    ASSERT_FALSE(value) << c.what;
    EXPECT_NE(value.error().message.find(c.because), std::string::npos)
        << c.what << ": " << value.error().message;
  }
  // The limit itself is still accepted; one level more is the refused case above.
  EXPECT_TRUE(parsePropertyList(wrap(nested(kMaxPropertyListDepth))));
}

TEST(PropertyList, SizeCapHoldsForTextAndFiles) {
  const std::string list = wrap("<string>" + std::string(2000, 'x') + "</string>");
  // The cap is inclusive: a list of exactly that many bytes passes and one byte less refuses it.
  EXPECT_TRUE(parsePropertyList(list, list.size()));
  const auto over = parsePropertyList(list, list.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_NE(over.error().message.find("larger than"), std::string::npos);

  testing::TempDir dir;
  const auto file = dir.path() / "big.plist";
  ASSERT_TRUE(writeFileAtomically(file, list));
  EXPECT_TRUE(readPropertyList(file));
  // The same file passes under the default cap, so the cap of 100 is what refuses it, and the
  // message must name the file.
  const auto refused = readPropertyList(file, 100);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("big.plist"), std::string::npos);
}

TEST(PropertyList, FilesAreReadButNotThroughLinks) {
  testing::TempDir dir;
  const auto file = dir.path() / "a.plist";
  ASSERT_TRUE(writeFileAtomically(file, wrap("<array><integer>1</integer></array>")));
  const auto read = readPropertyList(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, Json::parse("[1]"));
  // The target has just been read by its own path, so the refusal below is due to the link.
  ASSERT_EQ(::symlink(file.c_str(), (dir.path() / "link.plist").c_str()), 0);
  EXPECT_FALSE(readPropertyList(dir.path() / "link.plist"));
  EXPECT_FALSE(readPropertyList(dir.path() / "missing.plist"));
}

}  // namespace
}  // namespace ovra::platform
