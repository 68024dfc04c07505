#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextHtmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovra {
namespace {

struct Shown {
  std::string type;
  std::string content;
  std::string urlPath;
  friend bool operator==(const Shown&, const Shown&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{" << s.type << ", '" << s.content << "', '" << s.urlPath << "'}";
  }
};

std::vector<Shown> elementsOf(const std::string& text) {
  std::vector<Shown> out;
  auto message = RichTextMessage::initMessageWithContent(text);
  for (const auto& e : message->elements) {
    out.push_back({e->type, e->content, e->urlPath});
  }
  return out;
}

TEST(RichTextMessage, ElementsFollowTheDocument) {
  struct Case {
    const char* name;
    std::string html;
    std::vector<Shown> elements;
  };
  const std::vector<Case> cases = {
      {"link text merges into the emptied element after the link",
       "<p>before <a href=\"https://x/y\">the link</a> after</p>",
       {{"text", "before ", ""}, {"a", "the link", "https://x/y"}, {"text", " after", ""}}},
      {"link without text shows its target",
       "<a href=\"https://x\"></a>",
       {{"a", "https://x", "https://x"}}},
      {"link without text and target is empty",
       "<p>t</p><a></a>",
       {{"text", "t", ""}, {"a", "", ""}}},
      {"table row joins its cells with spaces",
       "<table><tbody><tr><td>a</td>\n<td>b</td></tr></tbody></table>",
       {{"tr", "a b", ""}}},
      {"row whose text ends the row keeps an emptied text",
       "<table><tbody><tr><td>a</td><td>b</td>\n</tr></tbody></table>",
       {{"tr", "ab ", ""}, {"text", "", ""}}},
      {"images and videos carry their source",
       "<p>x<img src=\"https://i/1.png\"><video src=\"https://v/1.mp4\"></video></p>",
       {{"text", "x", ""}, {"img", "", "https://i/1.png"}, {"video", "", "https://v/1.mp4"}}},
      {"line feeds between blocks vanish and neighbouring texts merge",
       "<div>one</div>\n<div>two\nlines</div>",
       {{"text", "onetwolines", ""}}},
      {"bare text", "plain words", {{"text", "plain words", ""}}},
      {"entities are decoded", "<p>&lt;b&gt; &amp; &#x41;</p>", {{"text", "<b> & A", ""}}},
      {"only blank text", "<p>   </p>", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elementsOf(c.html), c.elements) << c.name;
  }
}

TEST(RichTextMessage, PayloadHtmlAndQuotedMessage) {
  const std::string payload =
      R"({"content":"<p>hi</p>","repliedMessage":{"content":"q","messageType":"2",)"
      R"("senderName":"v","fileKey":5}})";
  auto m = RichTextMessage::initMessageWithContent(payload);
  EXPECT_EQ(m->content, payload);
  ASSERT_EQ(m->elements.size(), 1u);
  EXPECT_EQ(m->elements[0]->content, "hi");
  ASSERT_TRUE(m->repliedMessage);
  EXPECT_EQ(m->repliedMessage->content, "q");
  EXPECT_EQ(m->repliedMessage->messageType, 2);
  EXPECT_EQ(m->repliedMessage->fileKey, "5");
}

TEST(RichTextMessage, BareHtmlHasNoQuotedMessage) {
  auto m = RichTextMessage::initMessageWithContent("<p>x</p>");
  EXPECT_FALSE(m->repliedMessage);
  EXPECT_EQ(m->content, "<p>x</p>");
  ASSERT_EQ(m->elements.size(), 1u);
  // A JSON object without "content" is read as HTML as it is.
  auto other = RichTextMessage::initMessageWithContent(R"({"x":1})");
  ASSERT_EQ(other->elements.size(), 1u);
  EXPECT_EQ(other->elements[0]->content, R"({"x":1})");
}

TEST(RichTextMessage, HostileHtmlIsParsedWithoutFailure) {
  std::vector<std::string> inputs;
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<div><span>";
  inputs.push_back(deep + "x");
  std::string tables;
  for (int i = 0; i < 500; ++i) tables += "<table><tbody><tr><td>cell";
  inputs.push_back(tables);
  inputs.push_back("<a href=\"" + std::string(2'000'000, 'h') + "\">x</a>");
  inputs.push_back("<p>" + std::string(100000, '&') + "amp;</p>");
  inputs.push_back("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><p>&e;</p>");
  inputs.push_back(
      "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><p>&b;</p>");
  inputs.push_back("<img src=\"http://127.0.0.1:1/x.png\"><iframe src=\"http://127.0.0.1:1\">");
  inputs.push_back(std::string("<p>\0\xff\xfe<a", 8));
  inputs.push_back("<<<>>><a <b =\"\" <tr></a></a></tbody>");
  inputs.push_back(R"({"content":{"not":"text"}})");
  for (const std::string& html : inputs) {
    auto m = RichTextMessage::initMessageWithContent(html);
    ASSERT_TRUE(m);
    for (const auto& e : m->elements) {
      EXPECT_TRUE(e->type == "text" || e->type == "a" || e->type == "img" || e->type == "video" ||
                  e->type == "tr");
    }
  }
}

TEST(RichTextMessage, ReaderLimitsRefuseWholeInputsAndSpareRealOnes) {
  auto tagWith = [](std::size_t attributes) {
    std::string out = "<a href=\"https://x\"";
    for (std::size_t i = 1; i < attributes; ++i) out += " d" + std::to_string(i) + "='v w'";
    return out + ">link</a>";
  };
  const std::size_t cap = RichTextHtmlReader::kMaxInputBytes;
  const std::size_t most = RichTextHtmlReader::kMaxAttributesPerTag;
  struct Case {
    const char* name;
    std::string html;
    bool read;
  };
  std::string atCap = "<p>" + std::string(cap - 7, 'x') + "</p>";
  const std::vector<Case> cases = {
      {"input at the cap", atCap, true},
      {"input past the cap", atCap + " ", false},
      {"a tag with the most attributes", tagWith(most), true},
      {"a tag with one more", tagWith(most + 1), false},
      {"many words after a lone '<'",
       "<p>1 < 2" + std::string(2000, ' ') + "</p>" +
           [] {
             std::string w;
             for (int i = 0; i < 500; ++i) w += " word";
             return w;
           }(),
       true},
      {"a long comment",
       "<!-- " + std::string(5000, 'w') +
           [] {
             std::string w;
             for (int i = 0; i < 500; ++i) w += " word";
             return w;
           }() +
           " --><p>t</p>",
       true},
      {"quoted spaces are one value", "<a title=\"" + std::string(1000, ' ') + "\">t</a>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!RichTextHtmlReader::read(c.html).empty(), c.read);
  }
}

TEST(RichTextMessage, ExternalEntitiesAreNotExpanded) {
  auto m = RichTextMessage::initMessageWithContent(
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><p>[&e;]</p>");
  std::string all;
  for (const auto& e : m->elements) all += e->content;
  EXPECT_NE(all.find("[&e;]"), std::string::npos) << all;
}

TEST(RichTextMessage, CopyIsDeep) {
  auto m = RichTextMessage::initMessageWithContent("<p>a<a href=\"u\">b</a></p>");
  auto copy = std::dynamic_pointer_cast<RichTextMessage>(m->copy());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->elements.size(), m->elements.size());
  EXPECT_NE(copy->elements[0].get(), m->elements[0].get());
  EXPECT_EQ(copy->elements[1]->urlPath, "u");
}

}  // namespace
}  // namespace ovra
