/*
 * Maps resource names to paths under one folder and reads that folder's Info.plist. Lookups go
 * through resolve, which builds the path part by part and gives up at the first unsafe one;
 * pathForResource then adds an existence test and bundleNamed a folder test. Only the folder is
 * kept, so the Info.plist is read again on every request.
 */
#include "platform/foundation/ResourceBundle.h"

#include <system_error>
#include <utility>

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"

namespace ovra::platform {
namespace {

constexpr std::string_view kResourceDirSetting = "OVRA_RESOURCE_DIR";
constexpr std::string_view kBundleExtension = ".bundle";

// Relies on Linux's /proc. If the link cannot be read, the current directory is used instead.
std::filesystem::path executableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace

ResourceBundle::ResourceBundle(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path ResourceBundle::mainResourceFolder() {
  if (auto dir = HostConfig::findSetting(kResourceDirSetting)) return *dir;
  return executableFolder();
}

ResourceBundle ResourceBundle::main() { return ResourceBundle(mainResourceFolder()); }

std::optional<std::filesystem::path> ResourceBundle::resolve(std::string_view name,
                                                             std::string_view type) const {
  std::string full(name);
  // The type is joined on before the split, so a "/" inside it is checked like one in the name.
  if (!type.empty()) full.append(".").append(type);
  std::filesystem::path path = folder_;
  for (const std::string_view component : split(full, '/')) {
    auto part = safePathComponent(component);
    if (!part) return std::nullopt;
    path /= *part;
  }
  return path;
}

std::optional<std::filesystem::path> ResourceBundle::pathForResource(std::string_view name,
                                                                     std::string_view type) const {
  auto path = resolve(name, type);
  std::error_code ec;
  // The ec overload does not throw; a path that cannot be examined counts as not there.
  if (!path || !std::filesystem::exists(*path, ec)) return std::nullopt;
  return path;
}

std::optional<ResourceBundle> ResourceBundle::bundleNamed(std::string_view name) const {
  std::string folder(name);
  // "OvraClient" and "OvraClient.bundle" lead to the same folder.
  if (!folder.ends_with(kBundleExtension)) folder.append(kBundleExtension);
  auto path = pathForResource(folder);
  std::error_code ec;
  if (!path || !std::filesystem::is_directory(*path, ec)) return std::nullopt;
  return ResourceBundle(*path);
}

Json ResourceBundle::infoDictionary() const {
  const auto file = folder_ / "Info.plist";
  // A missing file is normal and gives no log line, whereas one that cannot be parsed or is not a
  // dictionary is logged.
  if (!isRegularFile(file)) return Json::object();
  Expected<Json> info = readPropertyList(file);
  if (!info || !info->is_object()) {
    Log::warning("ResourceBundle", info ? "Info.plist is not a dictionary" : info.error().message);
    return Json::object();
  }
  return std::move(*info);
}

// Parses the whole file on each call; to read several keys, call infoDictionary once and look them
// up there.
std::string ResourceBundle::infoString(std::string_view key) const {
  return jsonString(infoDictionary(), key).value_or(std::string());
}

}  // namespace ovra::platform
