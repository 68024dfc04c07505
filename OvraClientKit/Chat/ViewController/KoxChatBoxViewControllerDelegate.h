// What the input area reports to the conversation screen: heights to lay out by, texts and
// media to send, more-board actions and the voice recording's course. Every method may be
// left out (empty default).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Text.h"

namespace ovra::platform {
// Forward declarations are enough here because these types appear only as references or pointers.
// TextRange is taken by value, so it needs the full include above. An overrider that reads an
// image or a view must include its header itself.
class Image;
class View;
}  // namespace ovra::platform

namespace ovra {

class KoxChatBoxViewController;
class KoxCustomizeMessage;
class NoxChatBoxMoreViewItem;

// The input area keeps this object as a raw pointer and does not own it. Call setDelegate(nullptr)
// before the receiver goes away if the controller may outlive it.
class KoxChatBoxViewControllerDelegate {
 public:
  virtual ~KoxChatBoxViewControllerDelegate() = default;

  // --- Heights (the quick-entry row is in 1 and 4, never in 5) -------------------------------
  virtual void chatBoxViewControllerDidChangeChatBoxFaceTextViewHeight(
      KoxChatBoxViewController& chatBox, double barBottom, double faceHeight) {}
  // Grouped with the heights but carries none: index is the chosen entry, so nothing is laid out
  // from it.
  virtual void chatBoxDidClickBarItemViewController(KoxChatBoxViewController& chatBox,
                                                    std::int64_t index) {}
  virtual void chatBoxViewControllerDidChangeChatBoxKBToVoiceHeight(
      KoxChatBoxViewController& chatBox, double height) {}
  // This is the fourth method of the group, so its height counts the quick-entry row.
  virtual void chatBoxViewControllerDidChangeChatBoxTextViewHeight(
      KoxChatBoxViewController& chatBox, double height) {}
  // Fifth of the group: the quick-entry row is left out, so this height cannot stand in for the
  // one above.
  virtual void chatBoxViewControllerDidChangeChatBoxHeight(KoxChatBoxViewController& chatBox,
                                                           double height) {}

  // --- Sends ----------------------------------------------------------------------------------
  virtual void chatBoxViewControllerSendTextMessage(KoxChatBoxViewController& chatBox,
                                                    const std::string& text) {}
  // The pointer arrives by reference; a receiver that needs the message after the call copies the
  // shared_ptr to keep it alive.
  virtual void chatBoxViewControllerSendCustomMessage(
      KoxChatBoxViewController& chatBox, const std::shared_ptr<KoxCustomizeMessage>& message) {}
  // Image and path are borrowed for the call; copy them before handing them to later work.
  virtual void chatBoxViewControllerSendImageMessage(KoxChatBoxViewController& chatBox,
                                                     const platform::Image& image,
                                                     const std::string& imagePath) {}
  // Same parameters as the plain image send but a separate callback: overriding one does not cover
  // the other, and the empty default drops the picture silently.
  virtual void chatBoxViewControllerSendAuditImageMessage(KoxChatBoxViewController& chatBox,
                                                          const platform::Image& image,
                                                          const std::string& imagePath) {}
  virtual void chatBoxViewControllerSendGifImageMessage(KoxChatBoxViewController& chatBox,
                                                        const platform::Image& image,
                                                        const std::string& imagePath) {}

  // --- More-board -----------------------------------------------------------------------------
  virtual void chatBoxViewControllerSenderFile(KoxChatBoxViewController& chatBox,
                                               std::int64_t index) {}
  virtual void chatBoxViewControllerZhuanRenGong(KoxChatBoxViewController& chatBox,
                                                 std::int64_t index) {}
  virtual void chatBoxViewControllerCloseChat(KoxChatBoxViewController& chatBox,
                                              std::int64_t index) {}
  // Takes a reference, so a caller holding an item pointer must check it for null first.
  virtual void chatBoxViewControllerItem(KoxChatBoxViewController& chatBox,
                                         NoxChatBoxMoreViewItem& item) {}

  // --- Voice ----------------------------------------------------------------------------------
  // path: the finished WAV file.
  virtual void chatBoxViewControllerSendVoiceMessage(KoxChatBoxViewController& chatBox,
                                                     const std::string& path) {}
  // Unlike the finished recording, the start, too-short, drag and cancel reports name no
  // controller, so a receiver serving two input areas cannot tell which one is meant.
  virtual void voiceDidStartRecording() {}
  virtual void voiceRecordSoShort() {}
  // inside: the finger is back on the talk button.
  virtual void voiceWillDragout(bool inside) {}
  virtual void voiceDidCancelRecording() {}

  // --- Video, files, mentions -----------------------------------------------------------------
  virtual void chatBoxViewControllerDidVideoViewAppeared(KoxChatBoxViewController& chatBox,
                                                         platform::View* videoView) {}
  // The thumbnail comes as a path, whereas the picker and camera hand the controller an image.
  virtual void chatBoxViewControllerSendVideoMessage(KoxChatBoxViewController& chatBox,
                                                     const std::string& videoPath, double duration,
                                                     const std::string& thumbnailImagePath) {}
  virtual void chatBoxViewControllerSendFileMessage(KoxChatBoxViewController& chatBox,
                                                    const std::string& fileName) {}
  // The bar reports a QString but this passes a std::string, where positions differ for non-ASCII
  // text: "你@" is 2 UTF-16 units but 4 bytes in UTF-8. Settle what range counts before slicing
  // text with it.
  virtual void chatBoxViewControllerInputATSymbol(KoxChatBoxViewController& chatBox,
                                                  const std::string& text,
                                                  platform::TextRange range) {}
  virtual void chatBoxViewControllerDeleteATSymbol(KoxChatBoxViewController& chatBox,
                                                   const std::string& text,
                                                   platform::TextRange range) {}
};

}  // namespace ovra
