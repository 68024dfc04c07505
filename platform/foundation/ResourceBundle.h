// A folder of read-only resources (a bundle): the host's main
// resource folder and the bundles inside it ("OvraClient.bundle"). Resource names are
// relative paths whose every part must be a safe file name, so a name can never leave the
// bundle. A cheap value; nothing is cached.
//
//   std::optional<ResourceBundle> kit = ResourceBundle::main().bundleNamed("OvraClient");
//   auto plist = kit->pathForResource("customInfo", "plist");
//   auto faces = ResourceBundle::main().pathForResource("OvraClient.bundle/osNormal_face.plist");
//   std::string version = kit->infoString("CFBundleShortVersionString");
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace ovra::platform {

class ResourceBundle {
 public:
  explicit ResourceBundle(std::filesystem::path folder);

  // The main resource folder: OVRA_RESOURCE_DIR (the environment, else a host setting of
  // that name), else the folder of the running executable.
  static ResourceBundle main();
  static std::filesystem::path mainResourceFolder();

  const std::filesystem::path& bundlePath() const { return folder_; }

  // The bundle "<name>.bundle" inside this one (name may already end in ".bundle");
  // nullopt when the name is unsafe or no such folder exists.
  std::optional<ResourceBundle> bundleNamed(std::string_view name) const;
  // The resource name, or name + "." + type when type is not empty. name may hold folders
  // separated by "/" ("OvraClient.bundle/emoji.plist"). nullopt when a part is not a safe
  // file name or nothing is there.
  std::optional<std::filesystem::path> pathForResource(std::string_view name,
                                                       std::string_view type = {}) const;
  // The resource's path whether or not it exists; nullopt only for an unsafe name.
  std::optional<std::filesystem::path> resolve(std::string_view name,
                                               std::string_view type = {}) const;

  // Info.plist of the bundle as an object; an empty object when missing or unreadable.
  Json infoDictionary() const;
  // A text value of the Info dictionary, "" when missing or not text.
  std::string infoString(std::string_view key) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace ovra::platform
