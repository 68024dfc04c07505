// The kit's shared vocabulary: router event names, their userInfo keys, row type strings
// (each both a row's kind and its cell's reuse identifier), the emoji board's notifications
// and the board height under the input box. Data only; compare by value, never by address.
//
//   if (frame.type == TypeVoice) ...
//   view.routerEvent(std::string(HuvRouterEventVoiceTapEventName), {{std::string(MessageKey),
//   frame}});
#pragma once

#include <string_view>

namespace ovra {

// --- Router events (each value is its own name) --------------------------------------------
inline constexpr std::string_view HuvHotIssueSendMessageEventName =
    "HuvHotIssueSendMessageEventName";
// A string_view does not turn into a std::string by itself, so a caller whose parameter or map key
// is a std::string has to build one, as the example at the top does.
inline constexpr std::string_view HuvRouterEventVoiceTapEventName =
    "HuvRouterEventVoiceTapEventName";
// A separate event from the plain voice tap: the two strings differ, so a handler that tests for
// HuvRouterEventVoiceTapEventName alone does not see this one.
inline constexpr std::string_view HuvRouterEventCombinationVoiceTapEventName =
    "HuvRouterEventCombinationVoiceTapEventName";
inline constexpr std::string_view HuvRouterEventCombinationFileTapEventName =
    "HuvRouterEventCombinationFileTapEventName";
// The tap, rejected and approved image events all begin with HuvRouterEventImage, so they must be
// compared whole; a prefix test would take all three for the same event.
inline constexpr std::string_view HuvRouterEventImageTapEventName =
    "HuvRouterEventImageTapEventName";
// Begins with HuvRobot rather than HuvRouterEvent, as its neighbours do, so router events cannot
// be recognised by a common prefix.
inline constexpr std::string_view HuvRobotCombinationHotIssueCellRefreshEventName =
    "HuvRobotCombinationHotIssueCellRefreshEventName";
inline constexpr std::string_view HuvRouterEventImageRejectedTapEventName =
    "HuvRouterEventImageRejectedTapEventName";
inline constexpr std::string_view HuvRouterEventImageApprovedTapEventName =
    "HuvRouterEventImageApprovedTapEventName";
inline constexpr std::string_view HuvRouterEventInvestigationTapEventName =
    "HuvRouterEventInvestigationTapEventName";
inline constexpr std::string_view HuvRouterEventTextUrlTapEventName =
    "HuvRouterEventTextUrlTapEventName";
inline constexpr std::string_view HuvRouterEventMenuTapEventName = "HuvRouterEventMenuTapEventName";
inline constexpr std::string_view HuvRouterEventVideoTapEventName =
    "HuvRouterEventVideoTapEventName";
// The value ends in Event, without the Name that the tap events above end in. A string put
// together from their pattern would not match it.
inline constexpr std::string_view HuvRouterEventShareTapEvent = "HuvRouterEventShareTapEvent";
// Exit, cancel, finish and start of a recording are four strings with the same stem, so a handler
// can treat leaving the recorder apart from cancelling in it.
inline constexpr std::string_view HuvRouterEventVideoRecordExit = "HuvRouterEventVideoRecordExit";
inline constexpr std::string_view HuvRouterEventVideoRecordCancel =
    "HuvRouterEventVideoRecordCancel";
inline constexpr std::string_view HuvRouterEventVideoRecordFinish =
    "HuvRouterEventVideoRecordFinish";
inline constexpr std::string_view HuvRouterEventVideoRecordStart = "HuvRouterEventVideoRecordStart";
inline constexpr std::string_view HuvRouterEventURLSkip = "HuvRouterEventURLSkip";
inline constexpr std::string_view HuvRouterEventScanFile = "HuvRouterEventScanFile";
// Notifications of the default centre that rows post for the chat screen (and any host that
// listens): the recall notice's "重新编辑" with the recalled text, and the queue notice's
// "放弃排队" with the row's KoxMessageModel.
inline constexpr std::string_view kKoxRecalledMessageAgainEditNotification =
    "kKoxRecalledMessageAgainEditNotification";
// Differs from HuvRouterEventLeaveQueue below, and an observer registered for one of the two
// strings hears nothing sent under the other.
inline constexpr std::string_view OSLeaveQueueNotification = "OSLeaveQueueNotification";
// Raised by earlier rows instead of the notifications above; nothing handles them any more.
inline constexpr std::string_view HuvRouterEventRecalledMessageAgainEdit =
    "HuvRouterEventRecalledMessageAgainEdit";
inline constexpr std::string_view HuvRouterEventLeaveQueue = "HuvRouterEventLeaveQueue";
// The url, order number and phone events share the stem LumvoRouterClickEvent, and only the ending
// tells them apart. They start with Lumvo, so a filter on Huv drops them.
inline constexpr std::string_view LumvoRouterClickEventUrl = "LumvoRouterClickEventUrl";
inline constexpr std::string_view LumvoRouterClickEventOrderNumber =
    "LumvoRouterClickEventOrderNumber";
inline constexpr std::string_view LumvoRouterClickEventPhone = "LumvoRouterClickEventPhone";
// Easily confused with LumvoRouterClickCommodityCardEvent below. Swapping the two still compiles,
// since both are string_views, and shows only at run time as an event that matches no handler.
inline constexpr std::string_view LumvoRouterSenderCommodityCardEventUrl =
    "LumvoRouterSenderCommodityCardEventUrl";
inline constexpr std::string_view LumvoRouterClickCommodityCardEvent =
    "LumvoRouterClickCommodityCardEvent";

// --- userInfo keys --------------------------------------------------------------------------
inline constexpr std::string_view MessageKey = "HuvMessageKey";
// The value carries a Huv prefix that the constant lacks: looking up the text "VoiceIcon" finds
// nothing, because the entry is stored under "HuvVoiceIcon". Raiser and handler should both go
// through the constant.
inline constexpr std::string_view VoiceIcon = "HuvVoiceIcon";
inline constexpr std::string_view RedView = "HuvRedView";
// Its value starts like a router event's name although it stands among the userInfo keys, so a
// search for HuvRouterEvent strings turns it up as well.
inline constexpr std::string_view RouterEventGetSendTextMessage =
    "HuvRouterEventGetSendTextMessage";
// Here the value equals the constant's name, without the Huv that MessageKey and MessageTypeKey
// have in theirs.
inline constexpr std::string_view VideoPathKey = "VideoPathKey";
inline constexpr std::string_view MessageTypeKey = "HuvMessageTypeKey";
// Plain keys of the raising views.
inline constexpr std::string_view kSmallRectKey = "smallRect";
inline constexpr std::string_view kBigRectKey = "bigRect";
// Starts with a capital, unlike the other plain keys. Keys are compared case-sensitively, so
// "btnView" would miss the entry.
inline constexpr std::string_view kBtnViewKey = "BtnView";
// Not interchangeable with kUrlKey below: a value stored under "urlPath" is not found under "url",
// so a handler must read the key that the raising view filled.
inline constexpr std::string_view kUrlPathKey = "urlPath";
inline constexpr std::string_view kUrlKey = "url";
inline constexpr std::string_view kContentKey = "content";

// --- Row type strings ---------------------------------------------------------------------
inline constexpr std::string_view TypeText = "HuvText";
// HuvText is the beginning of this value, as HuvPic is of HuvPicText and HuvCustom of
// HuvCustomFile. Row types must therefore be compared whole; a prefix test would take a tag row
// for a text row.
inline constexpr std::string_view TypeTextTag = "HuvTextTag";
inline constexpr std::string_view TypeRevoke = "HuvRevoke";
inline constexpr std::string_view TypeUnsupport = "HuvUnsupport";
inline constexpr std::string_view TypeVoice = "HuvVoice";
inline constexpr std::string_view TypePic = "HuvPic";
inline constexpr std::string_view TypeVideo = "HuvVideo";
inline constexpr std::string_view TypeFile = "HuvFile";
inline constexpr std::string_view TypePicText = "HuvPicText";
inline constexpr std::string_view TypeCustom = "HuvCustom";
inline constexpr std::string_view TypeCustomFile = "HuvCustomFile";
inline constexpr std::string_view TypeInvestigation = "HuvInvestigation";
// The one row type whose constant itself starts with Huv. A search for constants beginning with
// Type misses it, and TySystomCombination below too.
inline constexpr std::string_view HuvRichText = "HuvRichText";
// The value is spelled Systom and matches only when written so. It is a different kind from
// TypeSystem further down.
inline constexpr std::string_view TySystomCombination = "HuvSystomCombination";
inline constexpr std::string_view TypeRobotCombination = "HuvRobotCombination";
// This value and that of TypeEventQueue keep the word Type and have no Huv, so a row type cannot
// be derived from its constant's name by swapping Type for Huv.
inline constexpr std::string_view TypeRobotCombinationList = "TypeRobotCombinationList";
inline constexpr std::string_view TypeRobotSelectCombination = "HuvRobotSelectCombination";
inline constexpr std::string_view TypeRobotWelcome = "HuvRobotWelcome";
inline constexpr std::string_view TypeEventQueue = "TypeEventQueue";
inline constexpr std::string_view TypeSystem = "HuvSystem";
inline constexpr std::string_view TypeCommodityCard = "HuvCommodityCard";
inline constexpr std::string_view TypeCommodityCardDetails = "HuvCommodityCardDetails";

// --- Emoji board towards the input box ----------------------------------------------------
inline constexpr std::string_view HuvEmotionDidSelectNotification =
    "HuvEmotionDidSelectNotification";
// Selecting, deleting and sending are three notifications, and an observer of one is not told of
// the other two.
inline constexpr std::string_view HuvEmotionDidDeleteNotification =
    "HuvEmotionDidDeleteNotification";
inline constexpr std::string_view HuvEmotionDidSendNotification = "HuvEmotionDidSendNotification";
inline constexpr std::string_view HuvSelectEmotionKey = "HuvSelectEmotionKey";

// --- Exported names nothing posts or observes ---------------------------------------------
inline constexpr std::string_view NotificationDidCreatedConversation =
    "NotificationDidCreatedConversation";
inline constexpr std::string_view NotificationFirstMessage = "NotificationFirstMessage";
inline constexpr std::string_view NotificationDidUpdateDeliver = "NotificationDidUpdateDeliver";
inline constexpr std::string_view NotificationPushDidReceived = "NotificationPushDidReceived";
inline constexpr std::string_view NotificationDeliverChanged = "NotificationDeliverChanged";
inline constexpr std::string_view NotificationBackMsgNotification =
    "NotificationBackMsgNotification";
inline constexpr std::string_view NotificationGPhotoDidChanged = "NotificationGPhotoDidChanged";
inline constexpr std::string_view NotificationReloadDataIMSource = "NotificationReloadDataIMSource";
inline constexpr std::string_view NotificationUserHeadImgChangedNotification =
    "NotificationUserHeadImgChangedNotification";
inline constexpr std::string_view NotificationKickUserNotification =
    "NotificationKickUserNotification";
inline constexpr std::string_view NotificationShareExitNotification =
    "NotificationShareExitNotification";
inline constexpr std::string_view NoxShareCancelNotification = "NoxShareCancelNotification";
inline constexpr std::string_view NoxShareConfirmNotification = "NoxShareConfirmNotification";
inline constexpr std::string_view NoxShareStayInAppNotification = "NoxShareStayInAppNotification";
inline constexpr std::string_view NoxShareBackOtherAppNotification =
    "NoxShareBackOtherAppNotification";

// Height of the emoji and more boards under the input box, in points.
inline constexpr double HEIGHT_CHATBOXVIEW = 258.0;

}  // namespace ovra
