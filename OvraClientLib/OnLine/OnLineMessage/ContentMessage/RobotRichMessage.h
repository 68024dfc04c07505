// A robot answer read as one model: its kind (topic selection or voice) and, for a voice
// element, the signed robot-media URL. Exported for hosts; the library itself delivers robot
// answers as CombinationMessage lists.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class RobotRichMessage : public KoxContentCoding<RobotRichMessage> {
 public:
  static constexpr std::string_view kClassName = "RobotRichMessage";

  std::string content;      // the payload's JSON text
  std::string type;         // "HuvRobotCombination", "HuvRobotSelectCombination" or "HuvVoice"
  std::string textContent;  // member "content" (the answer array's JSON text)
  std::string sender;
  std::string robotMediaUrl;  // signed URL of the last voice element
  std::string robotProvider;  // member robotProvider, or "null"

  // initMessageWithContent: (the robot payload's JSON text).
  static std::shared_ptr<RobotRichMessage> initMessageWithContent(std::string_view content);
  // The same at a given time (whole seconds as decimal text).
  static std::shared_ptr<RobotRichMessage> initMessageWithContent(std::string_view content,
                                                                  std::string_view timestamp);

  static const platform::FieldTable<RobotRichMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
