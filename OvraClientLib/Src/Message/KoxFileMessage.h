// File content: URL, byte size, type and name. Owned by its envelope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

// Plain holder of a file's description, without the file's bytes. KoxContentCoding supplies the
// coding and copying from the table in fields(), so a new property needs an entry there as well as
// a member here.
class KoxFileMessage : public KoxContentCoding<KoxFileMessage> {
 public:
  std::string fileUrl;
  // 64 bits wide, so sizes of 2 GiB and more fit.
  std::int64_t fileSize = 0;
  std::string type;
  std::string name;
  std::string extra;

  KoxFileMessage() = default;

  // initMessageWithContent:fileSize:type:name:[extra:]
  static std::shared_ptr<KoxFileMessage> initMessageWithContent(std::string url,
                                                                std::int64_t fileSize,
                                                                std::string type, std::string name,
                                                                std::string extra = "");

  // Returns a reference to one table shared by all instances.
  static const platform::FieldTable<KoxFileMessage>& fields();
  std::string_view className() const override { return "KoxFileMessage"; }
};

}  // namespace ovra
