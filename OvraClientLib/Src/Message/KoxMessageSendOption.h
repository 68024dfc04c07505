// What to send and to whom: the target id, the envelope and an optional push option.
// Built by the online senders, the facade and the image sender; read by KoxClient.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "OvraClientLib/Src/Message/KoxMessagePushOption.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"

namespace ovra {

class KoxMessageSendOption {
 public:
  std::string targetId;
  std::shared_ptr<OvraMessage> content;
  std::shared_ptr<KoxMessagePushOption> pushOption;  // null: no push option

  KoxMessageSendOption() = default;
  // initWithOption:content:pushOption: / initWithOption:content:
  KoxMessageSendOption(std::string targetId, std::shared_ptr<OvraMessage> content,
                       std::shared_ptr<KoxMessagePushOption> pushOption = nullptr)
      : targetId(std::move(targetId)),
        content(std::move(content)),
        pushOption(std::move(pushOption)) {}
  virtual ~KoxMessageSendOption() = default;
};

}  // namespace ovra
