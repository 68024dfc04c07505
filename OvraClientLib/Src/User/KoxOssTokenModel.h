// Upload token reply (JSON-mapped; no user in the libraries). The key secret and security
// token are secrets: never log this model.
#pragma once

#include <memory>
#include <string>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"
#include "OvraClientLib/Src/User/KoxOssTokenExtraModel.h"

namespace ovra {

// Carries the credentials and the storage place of an upload token reply, with one nested model
// for the extra part. The table extends the base model's fields, is built once on first use, and
// maps each member to the key of the same name. The extra pointer starts out null, so check it
// before reading the file size behind it.
class KoxOssTokenModel : public KoxModelCoding<KoxOssTokenModel> {
 public:
  std::string accessKeyId;
  std::string accessKeySecret;
  std::string bucketName;
  std::string endpoint;
  std::string securityToken;
  std::string yun;
  std::shared_ptr<KoxOssTokenExtraModel> extra;

  static const platform::FieldTable<KoxOssTokenModel>& fields() {
    using M = KoxOssTokenModel;
    static const auto table = platform::FieldTable<M>(KoxLibBaseModel::fields())
                                  .field("accessKeyId", &M::accessKeyId)
                                  .field("accessKeySecret", &M::accessKeySecret)
                                  .field("bucketName", &M::bucketName)
                                  .field("endpoint", &M::endpoint)
                                  .field("securityToken", &M::securityToken)
                                  .field("yun", &M::yun)
                                  .field("extra", &M::extra);
    return table;
  }
  std::string_view className() const override { return "KoxOssTokenModel"; }
};

}  // namespace ovra
