// Extra part of an upload token reply (JSON-mapped; no user in the libraries).
#pragma once

#include <cstdint>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class KoxOssTokenExtraModel : public KoxModelCoding<KoxOssTokenExtraModel> {
 public:
  std::int64_t fileSize = 0;

  static const platform::FieldTable<KoxOssTokenExtraModel>& fields() {
    static const auto table = platform::FieldTable<KoxOssTokenExtraModel>(KoxLibBaseModel::fields())
                                  .field("fileSize", &KoxOssTokenExtraModel::fileSize);
    return table;
  }
  std::string_view className() const override { return "KoxOssTokenExtraModel"; }
};

}  // namespace ovra
