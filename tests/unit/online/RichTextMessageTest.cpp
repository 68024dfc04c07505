/*
 * Checks how message text, either bare HTML or a JSON payload with HTML in "content", becomes the
 * list of elements to show. RichTextHtmlReader turns the HTML into nodes within bounds on bytes,
 * depth, attributes per tag and row text; RichTextMessage builds its elements and passes on
 * whether something was cut. The tests of the reader pin the exact edge of several bounds, and
 * those of the message check that a cut keeps the beginning and is reported. Builder functions
 * generate the large inputs so that their sizes follow from the reader's constants where these are
 * public.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextHtmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

namespace ovra {
namespace {

// A plain value in place of the element objects, which are held by pointer. The equality lets
// whole lists be compared, and the output operator makes a mismatch readable.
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

// Gives the exact elements for small inputs, in document order. Neighbouring texts merge into one
// element, a link or medium breaks the run, and text of blanks alone yields no element.
TEST(RichTextMessage, ElementsFollowTheDocument) {
  struct Case {
    const char* name;
    std::string html;
    std::vector<Shown> elements;
  };
  // The two table rows show where the space comes from: the line feed in the markup. Between the
  // cells it gives "a b"; after the last cell it gives "ab " and leaves an emptied text element
  // behind. Outside a table line feeds vanish, so "two\nlines" reads "twolines".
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
  // The message keeps the whole payload as its content, not the HTML taken out of it; the HTML
  // shows only in the elements.
  EXPECT_EQ(m->content, payload);
  ASSERT_EQ(m->elements.size(), 1u);
  EXPECT_EQ(m->elements[0]->content, "hi");
  ASSERT_TRUE(m->repliedMessage);
  EXPECT_EQ(m->repliedMessage->content, "q");
  // Types are converted in both directions within one quoted message: the text "2" becomes a
  // number and the number 5 becomes a text.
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
  // The braces do not make it a payload: without "content" the text itself is shown, as one
  // element.
  ASSERT_EQ(other->elements.size(), 1u);
  EXPECT_EQ(other->elements[0]->content, R"({"x":1})");
}

// Collects malformed, very deep and very large inputs. The demand is modest: a message comes back,
// and its elements have one of five known types. What the elements hold is not checked here.
TEST(RichTextMessage, HostileHtmlIsParsedWithoutFailure) {
  std::vector<std::string> inputs;
  std::string deep;
  // Opens 40000 elements and closes none, which would exhaust the stack of a parser that recurses
  // without a limit.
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
  // The length is given because the literal contains a zero byte, at which a construction from the
  // pointer alone would stop. The 8 bytes are three for the tag, the zero, two that are not valid
  // UTF-8, and the start of an unfinished tag.
  inputs.push_back(std::string("<p>\0\xff\xfe<a", 8));
  inputs.push_back("<<<>>><a <b =\"\" <tr></a></a></tbody>");
  // Here "content" exists but is an object, so it offers no HTML text.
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

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The texts of the nodes the reader returns, "<name>" for elements.
std::vector<std::string> textsOf(const RichTextHtmlReader::Result& read) {
  std::vector<std::string> out;
  for (const auto& node : read.nodes) {
    // Elements appear by name only, so an expectation written as "<a>" says nothing about the
    // link's target.
    out.push_back(node.name == "text" ? node.content : "<" + node.name + ">");
  }
  return out;
}

// The opening paragraph stands outside the nested blocks and the closing one after them. A cut for
// depth therefore leaves the opening text, and loses both others.
std::string nested(std::size_t depth) {
  return "<p>嵌套开头</p>" + repeated("<div>", depth) + "深处" + repeated("</div>", depth) +
         "<p>结尾</p>";
}

std::string tagWith(std::size_t attributes) {
  std::string out = "<a href=\"https://x\"";
  // Counting starts at 1 because href is the first attribute, so the tag has exactly the number
  // asked for. The space inside each quoted value would make a count by spaces come out too high.
  for (std::size_t i = 1; i < attributes; ++i) out += " d" + std::to_string(i) + "='v w'";
  return out + ">link</a>";
}

// Tables nested in their last cell, each cell holding text: every row's content repeats all
// the text inside it.
std::string nestedRows(std::size_t levels) {
  // The text grows with the square of the depth. Each level adds 100 letters, which its own row
  // and the rows around it repeat: 3 levels give 300 + 200 + 100 = 600 letters, 40 levels give
  // 82000 from only 4000 in the input.
  std::string out;
  for (std::size_t i = 0; i < levels; ++i) {
    out += "<table><tbody><tr><td>" + std::string(100, static_cast<char>('a' + i % 26));
  }
  for (std::size_t i = 0; i < levels; ++i) out += "</td></tr></tbody></table>";
  return out;
}

TEST(RichTextMessage, ReaderBoundsKeepTheBeginningAndSpareRealInputs) {
  const std::size_t cap = RichTextHtmlReader::kMaxInputBytes;
  const std::size_t most = RichTextHtmlReader::kMaxAttributesPerTag;
  // The two tags take 3 + 4 = 7 bytes, which makes the input exactly as long as the cap.
  const std::string atCap = "<p>" + std::string(cap - 7, 'x') + "</p>";
  // Puts tail so that the bound falls at offset into it, after "前文" and a run of 'x'.
  const std::string head = "<p>前文</p><p>";
  // The tail starts offset bytes before the cap. With 5, only "<a hr" of the link lies inside, so
  // the cut falls within a tag; with 3, only "&am" of the reference. With 20, the 6 bytes of "1 <
  // 2 " leave room for 14 of the 'y's.
  const auto boundAt = [&](std::size_t offset, const std::string& tail) {
    return head + std::string(cap - head.size() - offset, 'x') + tail;
  };
  // The same run of 'x' as in the input, for use in the expected text; both must keep the same
  // arithmetic.
  const auto xsBefore = [&](std::size_t offset) {
    return std::string(cap - head.size() - offset, 'x');
  };
  struct Case {
    const char* name;
    std::string html;
    bool cut;
    std::vector<std::string> texts;  // empty: not compared (checked below)
  };
  // Most bounds come as a pair, one input that just fits and one that is a single step over: a
  // byte past the cap, depth 255 and 256, the most attributes and one more. After a cut nothing
  // further is read, so the paragraph behind the overfull tag is missing too. The last rows are
  // long but ordinary, and must not be cut.
  const std::vector<Case> cases = {
      {"input at the cap", atCap, false, {std::string(cap - 7, 'x')}},
      {"input one byte past the cap", atCap + " ", true, {std::string(cap - 7, 'x')}},
      {"past the cap inside a tag: cut before the tag",
       boundAt(5, "<a href=\"https://x/y\">链接</a>"),
       true,
       {"前文", xsBefore(5)}},
      {"past the cap inside a reference: cut before it",
       boundAt(3, "&amp;" + std::string(100, 'y')),
       true,
       {"前文", xsBefore(3)}},
      {"past the cap after a lone '<': the text goes on",
       boundAt(20, "1 < 2 " + std::string(100, 'y')),
       true,
       {"前文", xsBefore(20) + "1 < 2 " + std::string(14, 'y')}},
      {"nested as deep as the reader goes", nested(255), false, {"嵌套开头", "深处", "结尾"}},
      {"nested one deeper", nested(256), true, {"嵌套开头"}},
      {"a tag with the most attributes",
       "<p>前文</p>" + tagWith(most),
       false,
       {"前文", "<a>", "link"}},
      {"a tag with one more: cut before it",
       "<p>前文</p>" + tagWith(most + 1) + "<p>后文</p>",
       true,
       {"前文"}},
      {"a few nested rows", nestedRows(3), false, {}},
      {"rows nested until their text passes the budget", nestedRows(40), true, {}},
      {"many words after a lone '<'",
       "<p>1 < 2" + std::string(2000, ' ') + "</p>" + repeated(" word", 500),
       false,
       {}},
      {"a long comment",
       "<!-- " + std::string(5000, 'w') + repeated(" word", 500) + " --><p>t</p>",
       false,
       {"t"}},
      {"quoted spaces are one value",
       "<a title=\"" + std::string(1000, ' ') + "\">t</a>",
       false,
       {"<a>", "t"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = RichTextHtmlReader::read(c.html);
    EXPECT_EQ(read.cut, c.cut);
    EXPECT_FALSE(read.nodes.empty());
    // An empty list in the table means that the texts are not compared, not that no text is
    // expected.
    if (!c.texts.empty()) {
      EXPECT_EQ(textsOf(read), c.texts);
    }
  }
  // The nested rows: the whole reads every row; past the budget a beginning of them is kept.
  const auto few = RichTextHtmlReader::read(nestedRows(3));
  EXPECT_EQ(std::count_if(few.nodes.begin(), few.nodes.end(),
                          [](const auto& n) { return n.name == "tr"; }),
            3);
  const auto many = RichTextHtmlReader::read(nestedRows(40));
  ASSERT_FALSE(many.nodes.empty());
  EXPECT_EQ(many.nodes[0].name, "tr");
  // Fewer than two nodes for each of the 40 levels.
  EXPECT_LT(many.nodes.size(), 80u);
}

TEST(RichTextMessage, ACutNeverSplitsACharacter) {
  // The bound falls at each byte of a three-byte character in turn.
  for (std::size_t shift = 0; shift < 3; ++shift) {
    SCOPED_TRACE(shift);
    // The 'x's move the characters by 0, 1 or 2 bytes against the bound, so that whatever the cap
    // is, one of the three runs would split a character if the cut went by bytes alone.
    const std::string html = "<p>" + std::string(shift, 'x') + repeated("中", 100000) + "</p>";
    const auto read = RichTextHtmlReader::read(html);
    EXPECT_TRUE(read.cut);
    ASSERT_EQ(read.nodes.size(), 1u);
    const std::string& text = read.nodes[0].content;
    // Drops the leading 'x's, after which the rest must consist of whole three-byte characters.
    const std::string chars = text.substr(shift);
    EXPECT_EQ(chars.size() % 3, 0u);
    EXPECT_EQ(chars, repeated("中", chars.size() / 3));
    // One 3 stands for the opening tag and the other for one more character: had another one
    // fitted under the cap, the cut would have taken too much.
    EXPECT_GT(text.size() + 3 + 3, RichTextHtmlReader::kMaxInputBytes) << "all whole ones kept";
  }
}

TEST(RichTextMessage, AMessageTooBigOrTooDeepKeepsItsBeginningAndSaysItWasCut) {
  std::string items = "<ul>";
  for (int i = 0; i < 20000; ++i) items += "<li>第" + std::to_string(i) + "项内容</li>";
  items += "</ul>";
  // Guards the test itself: if the cap were raised above the size of this list, the rows that
  // expect a cut would lose their point.
  ASSERT_GT(items.size(), RichTextHtmlReader::kMaxInputBytes);
  struct Case {
    const char* name;
    std::string text;
    bool cut;
    std::string begins;  // the first element's text begins so
  };
  const std::vector<Case> cases = {
      {"a list past the byte bound", items, true, "第0项内容第1项内容"},
      {"the same in a payload", platform::Json{{"content", items}, {"messageType", 5}}.dump(), true,
       "第0项内容"},
      {"a beginning, then nesting past the depth", nested(500), true, "嵌套开头"},
      {"nesting just inside the depth", nested(255), false, "嵌套开头深处结尾"},
      {"an ordinary list", "<ul><li>一</li><li>二</li></ul>", false, "一二"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = RichTextMessage::initMessageWithContent(c.text);
    EXPECT_EQ(m->cut, c.cut);
    // Has to be fatal, since the next check reads the first element.
    ASSERT_FALSE(m->elements.empty());
    EXPECT_EQ(m->elements[0]->content.substr(0, c.begins.size()), c.begins);
    // A copy is cut as its message is.
    const auto copy = std::dynamic_pointer_cast<RichTextMessage>(m->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->cut, c.cut);
  }
  // Nesting with no text before it: nothing to show, and still cut.
  const auto deep = RichTextMessage::initMessageWithContent(repeated("<div>", 500) + "x");
  // All the text lies below the depth bound, so the element list is as empty as for an empty
  // message, and only the cut flag tells them apart.
  EXPECT_TRUE(deep->elements.empty());
  EXPECT_TRUE(deep->cut);
}

TEST(RichTextMessage, ExternalEntitiesAreNotExpanded) {
  auto m = RichTextMessage::initMessageWithContent(
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><p>[&e;]</p>");
  // The texts are joined first, so the check does not depend on how many elements the text is
  // divided into. The reference must stay as written, which shows that the declared file was not
  // put in its place.
  std::string all;
  for (const auto& e : m->elements) all += e->content;
  EXPECT_NE(all.find("[&e;]"), std::string::npos) << all;
}

TEST(RichTextMessage, CopyIsDeep) {
  auto m = RichTextMessage::initMessageWithContent("<p>a<a href=\"u\">b</a></p>");
  auto copy = std::dynamic_pointer_cast<RichTextMessage>(m->copy());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->elements.size(), m->elements.size());
  // Different addresses show that the elements themselves were duplicated; a copy of the list
  // alone would share them, and a change through one message would appear in the other.
  EXPECT_NE(copy->elements[0].get(), m->elements[0].get());
  EXPECT_EQ(copy->elements[1]->urlPath, "u");
}

}  // namespace
}  // namespace ovra
