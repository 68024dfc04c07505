/*
 * Turns a payload into a voice model whose download URL is signed at once. The entry points differ
 * in whether they parse the payload and whether they take the current time, and all of them finish
 * in buildVoice, where the file name decides if there is a URL at all.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VoiceMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

namespace {

// Signs the payload's file at timestamp (whole seconds as decimal text).
std::shared_ptr<VoiceMessage> buildVoice(std::string_view content, const platform::Json& payload,
                                         std::string_view timestamp) {
  auto model = std::make_shared<VoiceMessage>();
  model->content = std::string(content);
  const auto [fileKey, fileName] = OnlinePayloadField::fileRef(payload);
  // The service stores voices as mp4; only the lower-case form names one.
  if (OnlineSignedUrl::escape(fileName).find("mp4") != std::string::npos) {
    // Reached when "mp4" occurs anywhere in the escaped name, though the unescaped one is signed.
    // A name like "REC.MP4" leaves voiceUrlPath empty, unlike in VideoMessage, which accepts both
    // spellings.
    model->voiceUrlPath = OnlineSignedUrl::signedFileUrl(fileKey, fileName, timestamp);
  }
  return model;
}

}  // namespace

std::shared_ptr<VoiceMessage> VoiceMessage::initMessageWithContent(std::string_view content) {
  return initMessageWithContent(content, OnlineSignedUrl::nowSeconds());
}

// With a fixed timestamp the current time is not consulted, which suits callers that need a known
// signing time.
std::shared_ptr<VoiceMessage> VoiceMessage::initMessageWithContent(std::string_view content,
                                                                   std::string_view timestamp) {
  return buildVoice(content, OnlinePayloadField::parseObject(content), timestamp);
}

std::shared_ptr<VoiceMessage> VoiceMessage::initMessageWithPayload(std::string_view content,
                                                                   const platform::Json& payload) {
  return buildVoice(content, payload, OnlineSignedUrl::nowSeconds());
}

// The table is built on the first call and shared afterwards; the language makes that first
// initialisation thread-safe.
const platform::FieldTable<VoiceMessage>& VoiceMessage::fields() {
  static const auto table = platform::FieldTable<VoiceMessage>()
                                .field("content", &VoiceMessage::content)
                                .field("voiceUrlPath", &VoiceMessage::voiceUrlPath);
  return table;
}

}  // namespace ovra
