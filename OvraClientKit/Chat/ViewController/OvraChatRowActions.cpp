#include "OvraClientKit/Chat/ViewController/OvraChatRowActions.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/Model/InvestigationModel.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "OvraClientKit/Chat/ViewController/OvraChatVoicePlayer.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/Message/OvraClientKitCommodityCardOption.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

// A file card's content for its signed address: a card from the history names only its file,
// and its row keeps the service's key of it beside the content.
std::string fileContentWithKey(const KoxNoxMessage& message) {
  auto content = kitUtils::dictionaryWithJsonString(message.contentText());
  if (!content || !content->is_object() || content->contains("fileKey") ||
      message.fileKey.empty()) {
    return message.contentText();
  }
  // The key may be a host's message UUID, which need not be UTF-8.
  (*content)["fileKey"] = message.fileKey;
  return platform::dumpJson(*content);
}

template <class T>
T infoValue(const platform::AnyMap& info, std::string_view key, T fallback) {
  const auto it = info.find(std::string(key));
  return it == info.end() ? std::move(fallback) : it->second.valueOr<T>(std::move(fallback));
}

bool hasInfo(const platform::AnyMap& info, std::string_view key) {
  const auto it = info.find(std::string(key));
  return it != info.end() && it->second.hasValue();
}

std::shared_ptr<KoxMessageFrame> infoFrame(const platform::AnyMap& info) {
  const auto it = info.find(std::string(MessageKey));
  return it == info.end() ? nullptr : it->second.getShared<KoxMessageFrame>();
}

platform::View* infoView(const platform::AnyMap& info, std::string_view key) {
  if (auto* view = infoValue<platform::View*>(info, key, nullptr)) return view;
  return infoValue<platform::ImageView*>(info, key, nullptr);
}

bool hasMessage(const std::shared_ptr<KoxMessageFrame>& frame) {
  return frame && frame->model() && frame->model()->message;
}

// The element rule of the copy item: "[图片]" and "[视频]" for media, else the text.
std::string elementsText(const std::vector<std::shared_ptr<RichTextMessage>>& elements) {
  std::string text;
  for (const auto& e : elements) {
    if (!e) continue;
    const std::string piece = e->type == "img"     ? "[图片]"
                              : e->type == "video" ? "[视频]"
                                                   : e->content;
    text = text.empty() ? piece : text + "\n" + piece;
  }
  return text;
}

std::string cardPiece(const CombinationMessage& card) {
  static const std::vector<std::string> kTopics = {"15", "16", "17", "18", "19", "20"};
  if (std::find(kTopics.begin(), kTopics.end(), card.type) != kTopics.end()) return "[猜你想问]";
  if (card.type == "2") return "[图片]";
  if (card.type == "3") return "[文件]";
  if (card.type == "4") return "[视频]";
  if (card.type == "7") return "[语音]";
  return card.richTextMessage ? elementsText(card.richTextMessage->elements) : std::string();
}

bool copies(const std::string& type) {
  return type == TypeText || type == HuvRichText || type == TypeRobotCombination;
}

}  // namespace

OvraChatRowActions::OvraChatRowActions(OvraChatScreenParts& screen) : screen_(screen) {}

std::shared_ptr<OvraChatScreenParts> OvraChatRowActions::screen() const {
  return screen_.keepScreen();
}

void OvraChatRowActions::routerEvent(const std::string& name, const platform::AnyMap& userInfo) {
  const auto frame = infoFrame(userInfo);
  auto& s = screen_;
  if (name == HuvRouterEventTextUrlTapEventName) {
  } else if (name == HuvHotIssueSendMessageEventName) {
    s.sendTextMessagewithText(
        infoValue<std::string>(userInfo, RouterEventGetSendTextMessage, std::string()));
  } else if (name == HuvRobotCombinationHotIssueCellRefreshEventName) {
    reloadRowOf(frame);
  } else if (name == HuvRouterEventVideoTapEventName) {
    videoTapped(frame, userInfo);
  } else if (name == HuvRouterEventCombinationFileTapEventName) {
    openFilePage(infoValue<std::string>(userInfo, kUrlPathKey, std::string()));
  } else if (name == HuvRouterEventImageTapEventName) {
    imageTapped(frame, userInfo);
  } else if (name == HuvRouterEventImageApprovedTapEventName) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "点击通过审核");
  } else if (name == HuvRouterEventImageRejectedTapEventName) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "点击审核不合格");
  } else if (name == HuvRouterEventVoiceTapEventName) {
    s.chatVoiceTaped(frame, infoView(userInfo, VoiceIcon), infoView(userInfo, RedView));
  } else if (name == HuvRouterEventCombinationVoiceTapEventName) {
    s.voicePlayer().playRobotVoice(infoValue<std::string>(userInfo, MessageKey, std::string()),
                                   infoView(userInfo, VoiceIcon));
  } else if (name == LumvoRouterClickEventUrl) {
    s.lumvo_textMessageClickAction(0, userInfo);
  } else if (name == LumvoRouterClickEventOrderNumber) {
    s.lumvo_textMessageClickAction(1, userInfo);
  } else if (name == LumvoRouterClickEventPhone) {
    s.lumvo_textMessageClickAction(2, userInfo);
  } else if (name == LumvoRouterSenderCommodityCardEventUrl) {
    sendPendingCommodityCard();
  } else if (name == LumvoRouterClickCommodityCardEvent) {
    s.lumvo_textMessageClickAction(3, userInfo);
  } else if (name == HuvRouterEventInvestigationTapEventName) {
    openSurveyPage(frame);
  }
}

void OvraChatRowActions::reloadRowOf(const std::shared_ptr<KoxMessageFrame>& frame) {
  if (!hasMessage(frame)) return;
  const std::string id = frame->model()->message->messageId;
  const auto& rows = screen_.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]->model()->message->messageId != id) continue;
    screen_.tableView()->reloadRows({platform::IndexPath::forRow(static_cast<int>(i), 0)},
                                    platform::TableViewRowAnimation::None);
    return;
  }
}

void OvraChatRowActions::openFilePage(const std::string& url, const std::string& localFile) {
  auto web = std::make_shared<BrakBaseWebViewController>();
  // Every page a row opens is a file from the service or the visitor: none runs its scripts.
  web->setFileUrlString(url);
  if (!localFile.empty()) web->setLocalFilePath(localFile);
  if (auto* nav = screen_.screenNavigation()) nav->pushViewController(web, true);
}

void OvraChatRowActions::imageTapped(const std::shared_ptr<KoxMessageFrame>& frame,
                                     const platform::AnyMap& info) {
  std::string source = frame && frame->model() ? frame->model()->mediaPath : std::string();
  if (hasInfo(info, kUrlPathKey)) source = infoValue<std::string>(info, kUrlPathKey, source);
  const std::string messageId = hasMessage(frame) ? frame->model()->message->messageId : "";
  // Robot and rich-text pictures come with a fresh row and open on their address.
  if (!messageId.empty()) {
    auto& store = NoxMediaManager::sharedManager();
    const bool gif = QFileInfo(QString::fromStdString(source)).suffix() == "gif";
    const std::string local = gif ? store.originGifImgPath(*frame) : store.originImgPath(*frame);
    if (!local.empty() && NoxFileTool::fileExistsAtPath(local)) {
      frame->model()->mediaPath = local;
      screen_.openImageViewer(messageId, local, frame->model()->urlPath);
      return;
    }
  }
  screen_.openImageViewer(messageId, source, std::string());
}

void OvraChatRowActions::videoTapped(const std::shared_ptr<KoxMessageFrame>& frame,
                                     const platform::AnyMap& info) {
  std::string path = frame && frame->model() ? frame->model()->mediaPath : std::string();
  std::string messageId = hasMessage(frame) ? frame->model()->message->messageId : "";
  if (hasInfo(info, kUrlPathKey)) {
    path = infoValue<std::string>(info, kUrlPathKey, std::string());
    const auto slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    messageId = last.substr(0, last.find('.'));
  } else if (path.rfind("http", 0) == 0 && hasMessage(frame)) {
    // The visitor's own video, from the history: the copy kept under the service's key
    // plays, nothing is fetched.
    const std::string sent = NoxRowMediaFiles::sentVideo(frame->model()->message->fileKey);
    if (!sent.empty() && platform::isRegularFile(sent)) path = sent;
  }
  videoSourceRect_ = infoValue<QRectF>(info, kBtnViewKey, QRectF());
  screen_.showLargeVideoWithPath(path, messageId, videoSourceRect_);
}

void OvraChatRowActions::sendPendingCommodityCard() {
  // Only while the conversation is open.
  if (!screen_.chatCloseView()->isHidden()) return;
  auto& rows = screen_.rows();
  const auto offer = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
    return row->model()->message->type == TypeCommodityCard;
  });
  std::shared_ptr<KoxMessageFrame> offered;
  if (offer != rows.end()) {
    offered = *offer;
    rows.erase(offer);
  }
  platform::Json card = platform::Json::object();
  if (const auto& option = screen_.hostCommodityCard()) {
    card = platform::Json{{"subTitle", option->subTitle},
                          {"description", option->descriptions},
                          {"price", option->price},
                          {"time", option->time},
                          {"img", option->img},
                          {"status", option->status},
                          {"extraInfo", option->extraInfo}};
  }
  card["senderType"] = "2";
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendCommodityCardMessageWithMessageStr(
      card, [](std::shared_ptr<OvraMessage>) {},
      [weak = std::weak_ptr<OvraChatScreenParts>(screen()), offered](std::int64_t code,
                                                                     const std::string& text) {
        KitFailureLog::write("sending the commodity card", code, text);
        // The offer comes back, so the visitor can send the card again.
        auto s = weak.lock();
        if (s && offered) s->addObject(offered, true, false);
      });
  screen_.reloadTable();
}

void OvraChatRowActions::openSurveyPage(const std::shared_ptr<KoxMessageFrame>& frame) {
  std::weak_ptr<OvraChatScreenParts> weak = screen();
  OnlineRequestManager::sharedCustomerManager().getInvestigationUrlSuccess(
      [weak, frame](const std::string& url) {
        auto s = weak.lock();
        if (!s) return;
        auto& save = OnlineDataSave::shareOnlineDataSave();
        std::string uniqueId;
        // The survey's own session where the row kept it, else the one open now.
        std::string session = save.getMainUniqueId();
        if (hasMessage(frame)) {
          const auto extra =
              KoxLibUtils::dictionaryWithJsonString(frame->model()->message->extraText());
          if (extra && extra->is_object()) {
            uniqueId = extra->value("uniqueId", platform::Json()).is_string()
                           ? extra->value("uniqueId", std::string())
                           : std::string();
            const auto kept = extra->value("mainUniqueId", platform::Json());
            if (kept.is_string() && !kept.get<std::string>().empty()) session = kept;
          }
        }
        auto model = std::make_shared<InvestigationModel>();
        model->accessId = save.getAccessId();
        model->mainUniqueId = session;
        model->uniqueId = uniqueId;
        s->openSatisfactionScreen(url + "&uniqueId=" + uniqueId, "ChatInvestigationMessage", model);
      },
      [](std::int64_t code, const std::string& text) {
        KitFailureLog::write("asking for the survey page", code, text);
        kit::showerror::kox_showMBErrorView(kSurveyFailedText);
      });
}

void OvraChatRowActions::surveyPageClosed(const InvestigationModel& model) {
  const std::string uniqueId = model.uniqueId;
  std::weak_ptr<OvraChatScreenParts> weak = screen();
  OnlineRequestManager::sharedCustomerManager().getInvestigationStateWithMainUniqueId(
      model.mainUniqueId, uniqueId,
      [weak, uniqueId](std::shared_ptr<OnlineChatRecordModel> record) {
        auto s = weak.lock();
        if (!s || !record) return;
        auto& rows = s->rows();
        // The first row of that survey learns its state.
        for (std::size_t i = 0; i < rows.size(); ++i) {
          auto& message = *rows[i]->model()->message;
          auto extra = KoxLibUtils::dictionaryWithJsonString(message.extraText());
          if (!extra || !extra->is_object()) continue;
          const auto it = extra->find("uniqueId");
          if (it == extra->end() || !it->is_string() || it->get<std::string>() != uniqueId)
            continue;
          (*extra)["alreadyInvestigation"] = record->alreadyInvestigation;
          message.extra = KoxLibUtils::convertToJsonDataWithDic(*extra);
          s->tableView()->reloadRows({platform::IndexPath::forRow(static_cast<int>(i), 0)},
                                     platform::TableViewRowAnimation::None);
          return;
        }
      },
      KitFailureLog::onError("reading a survey's state"));
}

std::string OvraChatRowActions::storedFileOf(const KoxNoxMessage& message) {
  if (message.type != TypeCustomFile) return std::string();
  const auto content = kitUtils::dictionaryWithJsonString(message.contentText());
  if (!content || !content->is_object()) return std::string();
  const auto it = content->find("fileName");
  if (it == content->end() || !it->is_string() || kitUtils::isBlankString(it->get<std::string>()))
    return std::string();
  const auto path = NoxChatMessageCustomFileCell::localFilePath(it->get<std::string>());
  return path && platform::isRegularFile(*path) ? path->string() : std::string();
}

void OvraChatRowActions::rowTapped(const platform::IndexPath& indexPath) {
  const auto i = static_cast<std::size_t>(indexPath.row);
  if (i < screen_.rows().size()) {
    const auto& model = *screen_.rows()[i]->model();
    const auto& message = *model.message;
    const bool custom = message.type == TypeCustom || message.type == TypeCustomFile;
    if (custom && message.content.hasValue()) {
      const std::string stored = storedFileOf(message);
      if (!model.urlPath.empty() && model.urlPath.find("bot_media") != std::string::npos) {
        openFilePage(model.urlPath);
      } else if (message.type == TypeCustomFile && !model.sentFromPath.empty() &&
                 platform::isRegularFile(model.sentFromPath)) {
        // A file this screen sent opens from where it was picked while it is there.
        openFilePage(std::string(), model.sentFromPath);
      } else if (!stored.empty()) {
        // A downloaded file opens from where it is kept; its address is not asked again.
        openFilePage(std::string(), stored);
      } else {
        openFilePage(OvraCustomerChatVC::signedFileUrl(fileContentWithKey(message)));
      }
    }
  }
  screen_.chatBoxVC()->resignFirstResponder();
}

void OvraChatRowActions::longPress(platform::GestureRecognizer& recognizer) {
  if (recognizer.state() != platform::GestureState::Began) return;
  auto* table = screen_.tableView();
  const auto indexPath = table->indexPathForRowAtPoint(recognizer.locationInView(table));
  longPressIndexPath_ = indexPath;
  const auto& rows = screen_.rows();
  if (!indexPath || indexPath->row < 0 || static_cast<std::size_t>(indexPath->row) >= rows.size())
    return;
  const auto& row = rows[static_cast<std::size_t>(indexPath->row)];
  auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(table->cellForRowAtIndexPath(*indexPath));
  if (indexPath->row < table->numberOfRowsInSection(0)) {
    showMenu(cell ? cell->bubbleView() : nullptr, row->model());
  }
}

void OvraChatRowActions::showMenu(platform::View* bubbleView,
                                  const std::shared_ptr<KoxMessageModel>& model) {
  // Taking the focus from the input box, for every row kind.
  screen_.takeFocus();
  if (!model || !model->message || !copies(model->message->type)) return;
  if (!bubbleView || !bubbleView->superview()) return;
  auto& menu = platform::EditMenu::shared();
  std::weak_ptr<OvraChatScreenParts> weak = screen();
  menu.setMenuItems({{QStringLiteral("复制"), [weak] {
                        if (auto s = weak.lock()) s->copyMessage();
                      }}});
  menu.showMenu(*bubbleView->superview(), bubbleView->frame(), true);
}

std::string OvraChatRowActions::copyTextOfMessage(const KoxNoxMessage& message) {
  if (message.type == TypeText) return message.contentText();
  if (message.type == HuvRichText) {
    const auto* elements = message.contentListOf<RichTextMessage>();
    return elements ? elementsText(*elements) : std::string();
  }
  if (message.type == TypeRobotCombination) {
    const auto* cards = message.contentListOf<CombinationMessage>();
    if (!cards) return std::string();
    std::string text;
    for (const auto& card : *cards) {
      if (!card) continue;
      const std::string piece = cardPiece(*card);
      text = text.empty() ? piece : text + "\n" + piece;
    }
    return text;
  }
  return std::string();
}

void OvraChatRowActions::copyMessage() {
  const auto& rows = screen_.rows();
  if (!longPressIndexPath_ || longPressIndexPath_->row < 0 ||
      static_cast<std::size_t>(longPressIndexPath_->row) >= rows.size())
    return;
  const auto& message = *rows[static_cast<std::size_t>(longPressIndexPath_->row)]->model()->message;
  if (!copies(message.type)) return;
  platform::Pasteboard::general().setString(QString::fromStdString(copyTextOfMessage(message)));
}

void OvraChatRowActions::getRecallMessage(const std::shared_ptr<OvraMessage>& message,
                                          const std::string& msgId) {
  if (!message) return;
  std::optional<std::size_t> index;
  bool showTime = false;
  double sendTime = 0;
  const auto& rows = screen_.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& m = *rows[i]->model()->message;
    if (m.messageId != msgId) continue;
    index = i;
    sendTime = static_cast<double>(kit::millisOf(m.msgDate));
    if (m.showTime) {
      showTime = true;
      break;
    }
  }
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(TypeRevoke);
  a.originalType = message->type;
  if (const auto* content = std::get_if<std::shared_ptr<KoxMessageContent>>(&message->content))
    a.content = *content;
  a.extra = std::string();
  a.auditExtra = std::string();
  a.from = OnlineDataSave::shareOnlineDataSave().getVisitorId();
  a.to = message->receiverId;
  a.fileKey = message->messageUUID;
  a.msgId = msgId;
  a.sendTime = sendTime;
  a.showTime = showTime;
  a.isSender = true;
  a.status = 1;
  a.layoutWidth = screen_.tableView()->bounds().width();
  auto row = NoxMessageHelper::createMessageFrame(a);
  row->model()->message->status = 2;
  if (index) screen_.modifyObject(row, true, false, static_cast<std::int64_t>(*index));
  screen_.messageSendSucced(row);
}

}  // namespace ovra
