/*
 * Builds oversized chat messages as JSON, from long robot answers and cards to rich text and huge
 * pictures, and pairs each group with a name for the report. Cards and robot answers are
 * serialized to text first and travel as the content string of a common envelope, so their quotes
 * are escaped again when that is written out. Picture cases stay small themselves and put the load
 * in the file they point to, which the caller must have stored beforehand.
 */
#include "tests/integration/kit-hostile/HostilePayloads.h"

namespace ovra::test {
namespace {

using platform::Json;

// Reserves the final size up front, so long texts are built without repeated reallocation; a count
// of 0 gives an empty string.
std::string repeated(const std::string& piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The content stays empty because the picture is named by fileKey and fileName, added on top of
// the envelope.
Json pictureMessage(const std::string& key, const std::string& name) {
  Json p = hostileChatMessage(2, "");
  p["fileKey"] = key;
  p["fileName"] = name;
  return p;
}

}  // namespace

Json hostileChatMessage(int messageType, const std::string& content,
                        const std::string& senderType) {
  return Json{{"type", "event"},       {"event", "chatMessage"},   {"messageType", messageType},
              {"content", content},    {"senderType", senderType}, {"sender", "hostile-agent"},
              {"sendName", "客服小欧"}};
}

Json hostileCard(std::size_t entries) {
  Json extra = Json::array();
  // Numbering makes every name different: 3 entries give 项0, 项1 and 项2.
  for (std::size_t i = 0; i < entries; ++i) {
    extra.push_back({{"name", "项" + std::to_string(i)}, {"value", "值"}});
  }
  return Json{{"subTitle", "商品"},
              {"description", "蓝色"},
              {"price", "9.00"},
              {"time", "2026-12-15 10:00"},
              {"img", ""},
              {"status", "已发货"},
              {"extraInfo", std::move(extra)},
              {"senderType", "1"}};
}

// Sizes keep each whole MQTT message under the 1 MiB the client takes, so every case is a
// message the visitor must receive.
std::vector<HostilePayload> hostilePayloads(const std::string& photoKey,
                                            const std::function<std::string(int)>& pictureUrl) {
  std::vector<HostilePayload> cases;
  {
    Json answer = Json::array();
    // An element takes 36 bytes with its comma, so 9,000 come to about 324,000 before escaping.
    for (int i = 0; i < 9'000; ++i) answer.push_back({{"type", "5"}, {"text", "<p>答案</p>"}});
    cases.push_back(
        {"robot answer with 9,000 text elements", {hostileChatMessage(14, answer.dump(), "4")}});
  }
  // As many as fit the client's 1 MiB message with room for the envelope's ids.
  cases.push_back({"commodity card with 11,000 extra-info entries",
                   {hostileChatMessage(10, hostileCard(11'000).dump())}});
  cases.push_back({"rich text with 256 KiB of links",
                   {hostileChatMessage(
                       5, repeated("<a href=\"https://shop.example.com/p\">链接</a> ", 6'000))}});
  // This piece is 41 bytes against 48 above, so more repeats are needed to pass 256 KiB (262,144):
  // 6,500 give 266,500.
  cases.push_back(
      {"the same links with javascript: targets",
       {hostileChatMessage(5, repeated("<a href=\"javascript:alert(1)\">链接</a> ", 6'500))}});
  cases.push_back(
      {"rich text with 12,000 table rows",
       {hostileChatMessage(
           5, "<table>" + repeated("<tr><td>行</td><td>值</td></tr>", 12'000) + "</table>")}});
  {
    Json answer = Json::array();
    // As many as fit the client's 1 MiB message (the answer travels escaped in its envelope).
    for (int i = 0; i < 7'500; ++i) {
      answer.push_back({{"type", "2"}, {"text", "fixture-jpeg"}, {"name", "p.jpg"}});
    }
    cases.push_back(
        {"robot answer with 7,500 picture elements", {hostileChatMessage(14, answer.dump(), "4")}});
  }
  cases.push_back({"one picture message of a 49-Mpx PNG", {pictureMessage(photoKey, "photo.png")}});
  {
    // Ten separate messages that share one key and differ in file name, so ten rows are due.
    HostilePayload ten{"ten such picture rows", {}};
    for (int i = 0; i < 10; ++i) {
      ten.payloads.push_back(pictureMessage(photoKey, "photo" + std::to_string(i) + ".png"));
    }
    cases.push_back(std::move(ten));
  }
  {
    std::string html;
    // All 20 pictures sit in one message; the index lets the caller give each its own address.
    for (int i = 0; i < 20; ++i) html += "<p><img src=\"" + pictureUrl(i) + "\"/></p>";
    cases.push_back({"20 rich-text pictures of 49 Mpx from the service's address",
                     {hostileChatMessage(5, html)}});
  }
  // No space follows the links here, so their labels run together as one unbroken text.
  cases.push_back({"rich text with 3,000 links",
                   {hostileChatMessage(
                       5, repeated("<a href=\"https://e.example.com/x\">商品链接</a>", 3'000))}});
  return cases;
}

}  // namespace ovra::test
