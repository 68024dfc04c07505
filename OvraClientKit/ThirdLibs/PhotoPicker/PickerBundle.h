// Where the photo picker finds its resources and texts: the kit's resource bundle and a fixed
// Chinese text table. The picker asks by its own English keys.
//
//   QString done = PickerBundle::localizedStringForKey("Done").value_or(QString());
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ovra::PickerBundle {

// The kit's resource bundle, "OvraClient.bundle" in the host's main resource folder.
std::filesystem::path resourceBundlePath();
// The table's text for key; nothing for a key outside the table. defaultValue is only
// logged: the table always answers in Chinese.
std::optional<QString> localizedStringForKey(std::string_view key, std::string_view defaultValue);
std::optional<QString> localizedStringForKey(std::string_view key);
// The table's text, or the empty string: for labels that need some text.
QString text(std::string_view key);

}  // namespace ovra::PickerBundle
