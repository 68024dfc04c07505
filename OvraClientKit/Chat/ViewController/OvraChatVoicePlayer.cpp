/*
 * Plays one voice at a time through the shared record manager, with the path or address of the
 * wanted voice as the state everything else checks. Both entry points take over the play delegate,
 * then let the toggle decide between stopping and starting. Conversion and download finish later,
 * so their callbacks compare the wanted source again before they play. A finish or a failure
 * clears that source, releases the delegate and stops the icon.
 */
#include "OvraClientKit/Chat/ViewController/OvraChatVoicePlayer.h"

#include <QUrl>
#include <chrono>

#include "OvraClientKit/Category/KitToast.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManagerDelegate.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotVoiceClips.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/ImageView.h"

namespace ovra {
namespace {

bool isWebUrl(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

}  // namespace

OvraChatVoicePlayer::OvraChatVoicePlayer(std::weak_ptr<NoxRecordManagerDelegate> delegate)
    : delegate_(std::move(delegate)) {}

OvraChatVoicePlayer::~OvraChatVoicePlayer() = default;

platform::ImageView* OvraChatVoicePlayer::currentVoiceIcon() const {
  // The QPointer turns null when the icon view is destroyed, so a row that goes away during
  // playback leaves no dangling pointer.
  return currentVoiceIcon_.data();
}

void OvraChatVoicePlayer::becomeDelegate() {
  NoxRecordManager::shareManager().setPlayDelegate(delegate_);
}

void OvraChatVoicePlayer::stopCurrentIcon() {
  if (currentVoiceIcon_) currentVoiceIcon_->stopAnimating();
  currentVoiceIcon_.clear();
}

bool OvraChatVoicePlayer::toggle(const std::string& source, platform::ImageView* icon) {
  // The source is set as soon as a voice is wanted, so a second tap also stops one still being
  // converted or fetched: its callback then finds a different source and drops the result.
  if (!voicePath_.empty() && voicePath_ == source) {
    // The same voice tapped again: it stops, without an end report.
    voicePath_.clear();
    NoxRecordManager::shareManager().stopPlayRecorder();
    if (icon) icon->stopAnimating();
    currentVoiceIcon_.clear();
    return false;
  }
  // The previous voice's icon must stop before the new one is stored, since only one icon is
  // tracked.
  stopCurrentIcon();
  voicePath_ = source;
  currentVoiceIcon_ = icon;
  if (icon) icon->startAnimating();
  return true;
}

void OvraChatVoicePlayer::playRow(const std::shared_ptr<KoxMessageFrame>& frame,
                                  platform::View* voiceIcon, platform::View* redView) {
  becomeDelegate();
  const std::string wav =
      frame && frame->model() ? mediaPath(frame->model()->mediaPath) : std::string();
  if (frame && frame->model() && frame->model()->message) {
    auto& message = *frame->model()->message;
    // Status 0 is changed to 1 before the write, so later taps on this row skip both the write and
    // the red view.
    if (message.status == 0) {
      message.status = 1;
      kitUtils::saveNSUserDefaults(platform::Json{{"msgId", message.messageId},
                                                  {"from", message.from},
                                                  {"to", message.to},
                                                  {"read", "true"}});
      if (redView) redView->setHidden(true);
    }
  }
  if (!toggle(wav, dynamic_cast<platform::ImageView*>(voiceIcon))) return;
  if (wav.empty()) return didFail("no stored voice");
  auto& player = NoxRecordManager::shareManager();
  // A voice kept as AMR is turned into its WAV first; without one the WAV plays as it is.
  const std::string amr = wav.substr(0, wav.size() - 3) + "amr";
  if (!NoxFileTool::fileExistsAtPath(amr)) {
    if (!NoxFileTool::fileExistsAtPath(wav)) return didFail("no stored voice");
    player.startPlayRecorder(wav);
    return;
  }
  std::weak_ptr<OvraChatVoicePlayer> weak = weak_from_this();
  NoxRecordManager::ConvertAmrToWav(amr, wav, [weak, wav](bool ok) {
    auto self = weak.lock();
    if (!self || self->voicePath_ != wav) return;
    // A failed conversion is not fatal while a WAV from earlier is on disk; that one is played
    // instead.
    if (!ok && !NoxFileTool::fileExistsAtPath(wav)) return self->didFail("amr to wav failed");
    NoxRecordManager::shareManager().startPlayRecorder(wav);
  });
}

void OvraChatVoicePlayer::playRobotVoice(const std::string& url, platform::View* voiceIcon) {
  becomeDelegate();
  // Cancelled before the toggle, so a pending download ends whether this tap stops its voice or
  // switches to another.
  robotVoice_.cancel();
  if (!toggle(url, dynamic_cast<platform::ImageView*>(voiceIcon))) return;
  // Checked after the toggle, so didFail finds the source set and shows the toast as well as
  // resetting the icon.
  if (!isWebUrl(url)) return didFail("no voice address");
  // A clip its row has fetched already plays at once, signed anew or not.
  if (auto kept = OSRobotVoiceClips::shared().clipFor(url); kept && kept->bytes) {
    NoxRecordManager::shareManager().startPlayRecorderWithData(*kept->bytes);
    return;
  }
  // The clip is fetched without holding up the main queue; it plays if it is still wanted.
  kitUtils::customLogWithFunction(__func__, __LINE__, "机器人语音 " + platform::redactUrl(url));
  std::weak_ptr<OvraChatVoicePlayer> weak = weak_from_this();
  robotVoice_.get(url, [weak, url](const platform::HttpResponse& response) {
    auto self = weak.lock();
    if (!self || self->voicePath_ != url) return;
    if (!response.ok() || response.body.empty()) return self->didFail("voice download failed");
    NoxRecordManager::shareManager().startPlayRecorderWithData(response.body);
  });
}

void OvraChatVoicePlayer::didFinish() {
  voicePath_.clear();
  auto& player = NoxRecordManager::shareManager();
  // The delegate is cleared only while it is still this one; another object that has taken over
  // playback keeps its own.
  if (player.playDelegate() && player.playDelegate() == delegate_.lock())
    player.setPlayDelegate({});
  stopCurrentIcon();
}

void OvraChatVoicePlayer::didFail(const std::string& reason) {
  // Read before didFinish clears the path; it decides whether the visitor sees the toast.
  const bool wasPlaying = !voicePath_.empty();
  didFinish();
  platform::Log::warning("OvraClientKit", "voice not played: " + reason);
  if (wasPlaying) kit::toast::show(QString::fromUtf8(kCannotPlayText), nullptr);
}

std::string OvraChatVoicePlayer::mediaPath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = last.find_last_of('.');
  // Only the last extension goes: "x/voice.1.amr" gives the key "voice.1" and the file
  // "voice.1.wav". A path ending in a slash, or a name like ".amr", leaves an empty key and so an
  // empty result.
  const std::string key = dot == std::string::npos ? last : last.substr(0, dot);
  // The key comes from the row's media path: only a safe file name becomes a path.
  if (key.empty() || !platform::safePathComponent(key + ".wav")) return std::string();
  const auto folder = NoxFileTool::fileMainPath();
  if (!folder) return std::string();
  return *folder + "/" + key + ".wav";
}

}  // namespace ovra
