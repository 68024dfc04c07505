// Cache keys of the pictures rows fetch from signed addresses: the full address without its
// signature (accessId, timestamp, enterpriseId and sign change with every signing), so one
// picture keeps one key and two pictures never share one, whatever their file keys hold.
//
//   service.setImage(view, signedUrl, NoxCellImageKey::forAddress("robot/", signedUrl));
#pragma once

#include <string>
#include <string_view>

namespace ovra {

class NoxCellImageKey {
 public:
  // prefix + address with the signing parameters left out of its query.
  static std::string forAddress(std::string_view prefix, std::string_view address);
};

}  // namespace ovra
