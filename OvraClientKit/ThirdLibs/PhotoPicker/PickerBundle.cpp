/*
 * Answers the picker's English keys with fixed Chinese texts and builds the path of the kit's
 * bundle. Every lookup runs through the two-argument localizedStringForKey, which logs the request
 * and then searches one constant table. A missing key comes back as nullopt there and as an empty
 * string from text().
 */
#include "OvraClientKit/ThirdLibs/PhotoPicker/PickerBundle.h"

#include <map>
#include <string>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/ResourceBundle.h"

namespace ovra::PickerBundle {
namespace {

// Built once, on the first lookup. The views point at string literals, which live as long as the
// program, so nothing is copied. Texts with %zd or %@ are returned with the placeholder still in
// them, for the caller to fill.
const std::map<std::string_view, std::string_view>& table() {
  static const std::map<std::string_view, std::string_view> texts = {
      {"KEY", "简体中文"},
      {"OK", "确定"},
      {"Back", "返回"},
      {"Done", "发送"},
      {"Sorry", "抱歉"},
      {"Cancel", "取消"},
      {"Setting", "设置"},
      {"Photos", "照片"},
      {"Videos", "视频"},
      {"Preview", "预览"},
      {"Full image", "原图"},
      {"Processing...", "正在处理..."},
      {"No Photos or Videos", "无照片或视频"},
      {"Synchronizing photos from iCloud", "正在从iCloud同步照片"},
      {"iCloud sync failed", "iCloud无法同步"},
      {"Can not use camera", "无法使用相机"},
      {"Can not choose both video and photo", "选择照片时不能选择视频"},
      {"Can not choose both photo and GIF", "选择照片时不能选择 GIF"},
      {"Select the video when in multi state, we will handle the video as a photo",
       "多选状态下选择视频，默认将视频当图片发送"},
      {"Can not jump to the privacy settings page, please go to the settings page by self, "
       "thank you",
       "无法跳转到隐私设置页面，请手动前往设置页面，谢谢"},
      {"Select a maximum of %zd photos", "你最多只能选择 %zd 张照片"},
      {"Select a minimum of %zd photos", "请至少选择 %zd 张照片"},
      {"Allow %@ to access your album in \"Settings -> Privacy -> Photos\"",
       "请在iPhone的\"设置-隐私-照片\"选项中，允许%@访问你的手机相册"},
      {"Please allow %@ to access your camera in \"Settings -> Privacy -> Camera\"",
       "请在iPhone的\"设置-隐私-相机\"中允许%@访问相机"},
  };
  return texts;
}

}  // namespace

std::filesystem::path resourceBundlePath() {
  return platform::ResourceBundle::mainResourceFolder() / "OvraClient.bundle";
}

std::optional<QString> localizedStringForKey(std::string_view key, std::string_view defaultValue) {
  kitUtils::traceLog("picker text key = " + std::string(key) +
                     " default = " + std::string(defaultValue));
  // Keys match by exact content, case included: "Done" finds its text, "done" finds nothing.
  const auto it = table().find(key);
  if (it == table().end()) return std::nullopt;
  // The length is in bytes, not characters: "确定" is 6 bytes of UTF-8 and becomes a QString of
  // length 2.
  return QString::fromUtf8(it->second.data(), static_cast<qsizetype>(it->second.size()));
}

std::optional<QString> localizedStringForKey(std::string_view key) {
  return localizedStringForKey(key, std::string_view());
}

QString text(std::string_view key) { return localizedStringForKey(key).value_or(QString()); }

}  // namespace ovra::PickerBundle
