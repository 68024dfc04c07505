// One element of a robot answer (online messageType 14, 6 and 15-20): rich text, media, a
// card list, suggested questions or a topic selection, by `type`. The online dispatch maps
// the answer's "content" array into a list of them; the kit's row layout and robot cells
// fill the display fields.
//
//   OvraRobotAnswerList answers = CombinationMessage::answersWithContent(content, provider);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationDataModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineRect.h"
#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class CombinationMessage : public KoxContentCoding<CombinationMessage> {
 public:
  static constexpr std::string_view kClassName = "CombinationMessage";

  std::string type;  // "5" rich text, "2" image, "4" video, "3" file, "7" voice, "6" cards,
                     // "15"-"19" suggested questions, "20" topic selection
  std::string text;  // "5": the HTML; media: the file key; "20": the lead text
  std::string name;  // media: the file name
  std::string subType;
  platform::Json cards = platform::Json::array();
  std::vector<std::shared_ptr<CombinationDataModel>> data;  // groups of questions
  std::shared_ptr<RichTextMessage> richTextMessage;         // row layout, kind "5"
  std::string mediaPath;      // the kit's local copy of the element's file
  std::string robotProvider;  // the payload's robotProvider
  std::int64_t selectData = 0;
  std::int64_t selectPageData = 0;
  OnlineRect contentF;
  std::vector<double> hotSubIssueH;
  double tableViewH = 0;

  // The elements of a robot answer's "content" (a JSON array, given as its text or as an
  // array), each carrying provider as robotProvider; elements that are not objects are
  // skipped. nullopt when content is not an array.
  static std::optional<std::vector<std::shared_ptr<CombinationMessage>>> answersWithContent(
      const platform::Json& content, const std::optional<std::string>& provider);

  static const platform::FieldTable<CombinationMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
