/*
 * Maps a robot answer's element array into models through the field table, which is also the key
 * list of the coding. The provider belongs to the whole answer, so it is copied onto each element
 * after mapping.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"

namespace ovra {

std::optional<std::vector<std::shared_ptr<CombinationMessage>>>
CombinationMessage::answersWithContent(const platform::Json& content,
                                       const std::optional<std::string>& provider) {
  // Stays empty for other JSON types and for text that does not parse, which the caller sees as
  // nullopt; an empty array gives an empty list instead.
  std::optional<platform::Json> array;
  if (content.is_array()) {
    array = content;
  } else if (content.is_string()) {
    array = platform::parseJsonOptional(content.get<std::string>());
  }
  if (!array || !array->is_array()) return std::nullopt;
  std::vector<std::shared_ptr<CombinationMessage>> answers;
  for (const platform::Json& element : *array) {
    auto answer = fields().make(element);
    if (!answer) continue;
    // Set after make, so it replaces a robotProvider the element brought itself; without a
    // provider the element's own value stays.
    if (provider) answer->robotProvider = *provider;
    answers.push_back(std::move(answer));
  }
  return answers;
}

const platform::FieldTable<CombinationMessage>& CombinationMessage::fields() {
  using M = CombinationMessage;
  static const auto table =
      platform::FieldTable<M>()
          .field("type", &M::type)
          .field("text", &M::text)
          .field("name", &M::name)
          .field("subType", &M::subType)
          .field("cards", &M::cards)
          .field("data", &M::data)
          .field("richTextMessage", &M::richTextMessage)
          .field("mediaPath", &M::mediaPath)
          .field("robotProvider", &M::robotProvider)
          .field("selectData", &M::selectData)
          .field("selectPageData", &M::selectPageData)
          .custom(
              "hotSubIssueH",
              [](M& m, const platform::Json& v) {
                // Null empties the list, while another non-array value leaves it as it was.
                if (v.is_null()) m.hotSubIssueH.clear();
                if (!v.is_array()) return;
                m.hotSubIssueH.clear();
                for (const platform::Json& h : v) {
                  // Entries that are not numbers are dropped, so later ones move up: [10, "x", 20]
                  // gives [10, 20].
                  if (h.is_number()) m.hotSubIssueH.push_back(h.get<double>());
                }
              },
              [](const M& m) -> std::optional<platform::Json> { return m.hotSubIssueH; },
              [](M& d, const M& s) { d.hotSubIssueH = s.hotSubIssueH; })
          .field("tableViewH", &M::tableViewH);
  return table;
}

}  // namespace ovra
