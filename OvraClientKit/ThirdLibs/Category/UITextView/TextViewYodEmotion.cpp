/*
 * Converts between bracketed emoji codes in plain text and inline pictures in a text view. On the
 * way in, codesIn locates the codes and picture builds an attachment for each; on the way out, the
 * runs of the attributed text are walked and each attachment gives its code back. Inserting and
 * restoring both edit a copy, put the view's font over all of it, set it on the view and then call
 * sendSystemMessage. The emoji delegates sit in one table keyed by view address, and an entry must
 * go when its view does.
 */
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"

#include <QObject>
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/Tool/SWEmotion/SWEmotionTextViewDelegate.h"
#include "OvraClientKit/Chat/Tool/SWEmotion/SWTextAttachment.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/TextView.h"

namespace ovra {
namespace {

using platform::AttributedString;
using platform::TextView;

// Per-view emoji delegates, dropped with their view.
std::map<const TextView*, platform::DelegatePointer<SWEmotionTextViewDelegate>>& delegates() {
  // Built on first use and shared by all views. It has no lock, so callers must stay on one
  // thread.
  static std::map<const TextView*, platform::DelegatePointer<SWEmotionTextViewDelegate>> table;
  return table;
}

AttributedString picture(std::string_view code, const QFont& font) {
  platform::TextAttributes attributes;
  attributes.font = font;
  return AttributedString::withAttachment(SWTextAttachment::make(code, font), attributes);
}

// A catalogue code found in a text: where, and its name.
struct Code {
  qsizetype start = 0;
  qsizetype length = 0;
  std::string name;
};

// The catalogue's codes in text, in order, in one pass: a code is a bracketed word ("[微笑]"),
// so each is the text from the last "[" before a "]" to that "]", looked up whole.
std::vector<Code> codesIn(const QString& text, const NoxFaceManager::Catalogue& catalogue) {
  // Built once per call, so each bracketed word costs one hash lookup instead of a walk through
  // the catalogue. A duplicate name changes nothing, as emplace keeps the first.
  std::unordered_map<QString, std::string> names;
  qsizetype longest = 0;
  for (const auto& record : catalogue) {
    if (!record || record->face_name.empty()) continue;
    const QString code = QString::fromStdString(record->face_name);
    names.emplace(code, record->face_name);
    longest = std::max(longest, code.size());
  }
  platform::WorkMeter::addTextScanned(text.size());
  std::vector<Code> found;
  // -1 means no bracket is open. In "[a[微笑]" the second "[" moves open from 0 to 2, and the "]" at
  // 5 gives start 2 and length 4.
  qsizetype open = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'[') {
      open = i;
    } else if (text[i] == u']' && open >= 0) {
      const qsizetype length = i - open + 1;
      // A word longer than the longest code can't match, so it is not even copied out. With an
      // empty catalogue longest is 0 and nothing is looked up.
      if (length <= longest) {
        const auto it = names.find(text.mid(open, length));
        if (it != names.end()) found.push_back({open, length, it->second});
      }
      // Cleared whether or not the word was a code, so a second "]" in a row can't match the same
      // "[" again.
      open = -1;
    }
  }
  return found;
}

void setFontOverAll(AttributedString& text, const QFont& font) {
  platform::TextAttributes attributes;
  attributes.font = font;
  text.addAttributes({0, text.length()}, attributes);
}

}  // namespace

void sw_insertEmoticon(TextView& textView, const YodEmotion& emotion) {
  if (emotion.face_name.empty()) return;
  disableDragInteraction(textView);
  AttributedString content = textView.attributedText();
  const platform::TextRange selection = textView.selectedRange();
  // A picture takes one character: with 8 characters and the selection {3, 2}, the text becomes 7
  // long and the caret belongs at 4.
  content.replaceCharacters(selection, picture(emotion.face_name, textView.font()));
  setFontOverAll(content, textView.font());
  if (SWEmotionTextViewDelegate* delegate = sw_emoticonDelegate(textView)) {
    // The delegate sees the finished text while the view still holds the old one, so a veto needs
    // no undo and sends no change notice.
    if (!delegate->sw_emotionTextViewShouldChangeToAttributedText(textView, content)) return;
  }
  textView.setAttributedText(content);
  sendSystemMessage(textView);
  // Set last, from the location read before the edit, so it overrides wherever setting the text or
  // a change handler left the caret.
  textView.setSelectedRange({selection.location + 1, 0});
}

void transalteStringEmoticonAttributedWithString(TextView& textView, const QString& text) {
  // As a result, this function can't be used to clear a view.
  if (text.isEmpty()) return;
  AttributedString content(text);
  // Without a catalogue the text is still set and announced, with its codes left as text.
  if (const auto catalogue = NoxFaceManager::customEmotion()) {
    const std::vector<Code> found = codesIn(text, *catalogue);
    // One change, replaced from the last so earlier places stay where they were.
    content.edits([&](AttributedString& edited) {
      // In "a[微笑]b[微笑]" the codes start at 1 and 6. Replacing the first one first would shorten
      // the text by 3 and leave the recorded 6 pointing past the second.
      for (auto at = found.rbegin(); at != found.rend(); ++at) {
        edited.replaceCharacters({std::size_t(at->start), std::size_t(at->length)},
                                 picture(at->name, textView.font()));
      }
    });
  }
  setFontOverAll(content, textView.font());
  textView.setAttributedText(content);
  sendSystemMessage(textView);
}

QString transalteEmoticonAttributedString(const AttributedString& text) {
  QString out;
  const QString characters = text.string();
  text.enumerateRuns(
      {0, text.length()}, [&](platform::TextRange run, const platform::TextAttributes& attributes) {
        if (!attributes.attachment) {
          out += characters.mid(static_cast<qsizetype>(run.location),
                                static_cast<qsizetype>(run.length));
          return;
        }
        // A run may hold several equal pictures side by side.
        const auto code = SWTextAttachment::chs(*attributes.attachment);
        // A picture without a code is logged and left out of the result; the remaining runs are
        // still read.
        if (!code) {
          kitUtils::customLogWithFunction(__func__, __LINE__, "attachment.chs 不存在");
          return;
        }
        // Each picture is one character of the run, so a run of length 3 writes its code three
        // times.
        for (std::size_t i = 0; i < run.length; ++i) {
          out += QString::fromStdString(*code);
        }
      });
  return out;
}

QString transalteAllEmoticonsToNormalString(const TextView& textView) {
  return transalteEmoticonAttributedString(textView.attributedText());
}

void sendSystemMessage(TextView& textView) {
  // Observers are told before the delegate. The notification is posted without the view, so it
  // doesn't say which one changed.
  platform::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification);
  if (platform::TextViewDelegate* delegate = textView.delegate()) {
    delegate->textViewDidChange(textView);
  }
}

void disableDragInteraction(TextView&) {}

SWEmotionTextViewDelegate* sw_emoticonDelegate(const TextView& textView) {
  auto& table = delegates();
  // find rather than [], because an entry added by a mere lookup would make setSw_emoticonDelegate
  // take the view as known and never connect its cleanup.
  const auto it = table.find(&textView);
  if (it == table.end()) return nullptr;
  // The pointer is borrowed: nothing keeps the delegate alive after this call, so use it at once
  // and don't store it. It is null once the delegate has gone.
  return it->second.lock().get();
}

void setSw_emoticonDelegate(TextView& textView, SWEmotionTextViewDelegate* delegate) {
  auto& table = delegates();
  // Read before table[&textView] creates the entry; afterwards it would be true for every view.
  const bool known = table.count(&textView) != 0;
  table[&textView].set(delegate);
  // One cleanup connection per view is enough. Setting a null delegate keeps the entry, so a later
  // set reuses that connection.
  if (known) return;
  const TextView* key = &textView;
  // The address serves only as a key and is not dereferenced, as the view is already being
  // destroyed. Without the erase, a new view at the same address would inherit the old delegate.
  QObject::connect(&textView, &QObject::destroyed, [key] { delegates().erase(key); });
}

}  // namespace ovra
