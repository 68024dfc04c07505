// Every shared constant with its exact characters: the cells, the chat screen and the
// library's content models compare these strings, so one typo silently breaks a row kind.
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace ovra {
namespace {

// The views own nothing; they may point at the string literals in the table because those last for
// the whole program. The second field is typed out by hand instead of being derived from the
// first, so a change to either side shows up as a mismatch.
struct Entry {
  std::string_view constant;
  std::string_view expected;
};

// Each constant is pinned on its own, so this test does not notice two constants that share a
// value; the next test checks that for the row types. A new constant is covered only once it gets
// a row here.
TEST(NoxMessageConst, EveryConstantHasItsExactValue) {
  // The name of a constant does not tell its value. MessageKey holds "HuvMessageKey" and TypeText
  // holds "HuvText", but VideoPathKey, TypeRobotCombinationList and TypeEventQueue hold their own
  // names, and kSmallRectKey holds plain "smallRect". The odd spelling is pinned too:
  // TySystomCombination is "HuvSystomCombination".
  const Entry table[] = {
      // router events: the value is the name
      {HuvHotIssueSendMessageEventName, "HuvHotIssueSendMessageEventName"},
      {HuvRouterEventVoiceTapEventName, "HuvRouterEventVoiceTapEventName"},
      {HuvRouterEventCombinationVoiceTapEventName, "HuvRouterEventCombinationVoiceTapEventName"},
      {HuvRouterEventCombinationFileTapEventName, "HuvRouterEventCombinationFileTapEventName"},
      {HuvRouterEventImageTapEventName, "HuvRouterEventImageTapEventName"},
      {HuvRobotCombinationHotIssueCellRefreshEventName,
       "HuvRobotCombinationHotIssueCellRefreshEventName"},
      {HuvRouterEventImageRejectedTapEventName, "HuvRouterEventImageRejectedTapEventName"},
      {HuvRouterEventImageApprovedTapEventName, "HuvRouterEventImageApprovedTapEventName"},
      {HuvRouterEventInvestigationTapEventName, "HuvRouterEventInvestigationTapEventName"},
      {HuvRouterEventTextUrlTapEventName, "HuvRouterEventTextUrlTapEventName"},
      {HuvRouterEventMenuTapEventName, "HuvRouterEventMenuTapEventName"},
      {HuvRouterEventVideoTapEventName, "HuvRouterEventVideoTapEventName"},
      {HuvRouterEventShareTapEvent, "HuvRouterEventShareTapEvent"},
      {HuvRouterEventVideoRecordExit, "HuvRouterEventVideoRecordExit"},
      {HuvRouterEventVideoRecordCancel, "HuvRouterEventVideoRecordCancel"},
      {HuvRouterEventVideoRecordFinish, "HuvRouterEventVideoRecordFinish"},
      {HuvRouterEventVideoRecordStart, "HuvRouterEventVideoRecordStart"},
      {HuvRouterEventURLSkip, "HuvRouterEventURLSkip"},
      {HuvRouterEventScanFile, "HuvRouterEventScanFile"},
      {LumvoRouterClickEventUrl, "LumvoRouterClickEventUrl"},
      {LumvoRouterClickEventOrderNumber, "LumvoRouterClickEventOrderNumber"},
      {LumvoRouterClickEventPhone, "LumvoRouterClickEventPhone"},
      {LumvoRouterSenderCommodityCardEventUrl, "LumvoRouterSenderCommodityCardEventUrl"},
      {LumvoRouterClickCommodityCardEvent, "LumvoRouterClickCommodityCardEvent"},
      // userInfo keys
      {MessageKey, "HuvMessageKey"},
      {VoiceIcon, "HuvVoiceIcon"},
      {RedView, "HuvRedView"},
      {RouterEventGetSendTextMessage, "HuvRouterEventGetSendTextMessage"},
      {VideoPathKey, "VideoPathKey"},
      {MessageTypeKey, "HuvMessageTypeKey"},
      {kSmallRectKey, "smallRect"},
      {kBigRectKey, "bigRect"},
      {kBtnViewKey, "BtnView"},
      {kUrlPathKey, "urlPath"},
      {kUrlKey, "url"},
      {kContentKey, "content"},
      // row types
      {TypeText, "HuvText"},
      {TypeTextTag, "HuvTextTag"},
      {TypeRevoke, "HuvRevoke"},
      {TypeUnsupport, "HuvUnsupport"},
      {TypeVoice, "HuvVoice"},
      {TypePic, "HuvPic"},
      {TypeVideo, "HuvVideo"},
      {TypeFile, "HuvFile"},
      {TypePicText, "HuvPicText"},
      {TypeCustom, "HuvCustom"},
      {TypeCustomFile, "HuvCustomFile"},
      {TypeInvestigation, "HuvInvestigation"},
      {HuvRichText, "HuvRichText"},
      {TySystomCombination, "HuvSystomCombination"},
      {TypeRobotCombination, "HuvRobotCombination"},
      {TypeRobotCombinationList, "TypeRobotCombinationList"},
      {TypeRobotSelectCombination, "HuvRobotSelectCombination"},
      {TypeRobotWelcome, "HuvRobotWelcome"},
      {TypeEventQueue, "TypeEventQueue"},
      {TypeSystem, "HuvSystem"},
      {TypeCommodityCard, "HuvCommodityCard"},
      {TypeCommodityCardDetails, "HuvCommodityCardDetails"},
      // emoji board
      {HuvEmotionDidSelectNotification, "HuvEmotionDidSelectNotification"},
      {HuvEmotionDidDeleteNotification, "HuvEmotionDidDeleteNotification"},
      {HuvEmotionDidSendNotification, "HuvEmotionDidSendNotification"},
      {HuvSelectEmotionKey, "HuvSelectEmotionKey"},
      // names nothing posts
      {NotificationDidCreatedConversation, "NotificationDidCreatedConversation"},
      {NotificationFirstMessage, "NotificationFirstMessage"},
      {NotificationDidUpdateDeliver, "NotificationDidUpdateDeliver"},
      {NotificationPushDidReceived, "NotificationPushDidReceived"},
      {NotificationDeliverChanged, "NotificationDeliverChanged"},
      {NotificationBackMsgNotification, "NotificationBackMsgNotification"},
      {NotificationGPhotoDidChanged, "NotificationGPhotoDidChanged"},
      {NotificationReloadDataIMSource, "NotificationReloadDataIMSource"},
      {NotificationUserHeadImgChangedNotification, "NotificationUserHeadImgChangedNotification"},
      {NotificationKickUserNotification, "NotificationKickUserNotification"},
      {NotificationShareExitNotification, "NotificationShareExitNotification"},
      {NoxShareCancelNotification, "NoxShareCancelNotification"},
      {NoxShareConfirmNotification, "NoxShareConfirmNotification"},
      {NoxShareStayInAppNotification, "NoxShareStayInAppNotification"},
      {NoxShareBackOtherAppNotification, "NoxShareBackOtherAppNotification"},
  };
  // Comparing two string_views compares length and characters, so a different case or a trailing
  // space counts as a mismatch. EXPECT lets the loop run on, so one run reports each wrong
  // constant, with both strings in the message.
  for (const Entry& e : table) EXPECT_EQ(e.constant, e.expected);
  // The one number among the constants checked here. A double holds 258 exactly, so plain equality
  // is enough.
  EXPECT_EQ(HEIGHT_CHATBOXVIEW, 258.0);
}

// A row kind is picked by comparing its type string, so two types with equal values could not be
// told apart.
TEST(NoxMessageConst, RowTypesAreDistinctAndMatchByValue) {
  // Repeats by hand the row types of the table above, HuvRichText and TySystomCombination included
  // although their names do not start with Type. A new row type has to be added in both places, or
  // its uniqueness goes unchecked.
  const std::string_view types[] = {TypeText,
                                    TypeTextTag,
                                    TypeRevoke,
                                    TypeUnsupport,
                                    TypeVoice,
                                    TypePic,
                                    TypeVideo,
                                    TypeFile,
                                    TypePicText,
                                    TypeCustom,
                                    TypeCustomFile,
                                    TypeInvestigation,
                                    HuvRichText,
                                    TySystomCombination,
                                    TypeRobotCombination,
                                    TypeRobotCombinationList,
                                    TypeRobotSelectCombination,
                                    TypeRobotWelcome,
                                    TypeEventQueue,
                                    TypeSystem,
                                    TypeCommodityCard,
                                    TypeCommodityCardDetails};
  // A set keeps equal values once, and string_view orders by content, so a duplicate shrinks it:
  // the 22 entries would leave 21 if two types shared a value.
  std::set<std::string_view> distinct(std::begin(types), std::end(types));
  // The expected size is taken from the array, so the list can grow without a number to update.
  EXPECT_EQ(distinct.size(), std::size(types));
  // A type built at run time selects the same row kind.
  const std::string built = std::string("Huv") + "Voice";
  // The built string has its own storage, so its address differs from the constant's. The match
  // shows that == goes by characters: "Huv" and "Voice" joined equal "HuvVoice".
  EXPECT_TRUE(built == TypeVoice);
}

}  // namespace
}  // namespace ovra
