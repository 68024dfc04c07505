/*
 * Decides what a tap on part of a message does: the kind number picks the answer, and the text
 * under "content" in the map is what it works on. A link is checked and pushed as a web page, an
 * order or phone number goes into a copy menu, and other kinds do nothing.
 */
#include "HostChatViewController.h"

#include <QUrl>

#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"

namespace host {

using namespace ovra::platform;

namespace {

// A missing key and a value that is not a std::string both come back as an empty string, which
// offerCopy drops and openLink turns into an invalid URL.
std::string contentOf(const AnyMap& userInfo) {
  auto it = userInfo.find("content");
  if (it == userInfo.end()) return {};
  const std::string* text = it->second.get<std::string>();
  return text ? *text : std::string();
}

}  // namespace

HostChatViewController::HostChatViewController() {
  // The host's title for the whole conversation: robot and agent never replace it.
  titleName = "在线客服";
}

void HostChatViewController::lumvo_textMessageClickAction(std::int64_t kind,
                                                          const AnyMap& userInfo) {
  const std::string content = contentOf(userInfo);
  switch (kind) {
    case 0:
      return openLink(content);
    case 1:
      return offerCopy(QStringLiteral("订单号"), QString::fromStdString(content));
    case 2:
      return offerCopy(QStringLiteral("电话号码"), QString::fromStdString(content));
    default:
      return;  // commodity cards: this host has no shop of its own
  }
}

void HostChatViewController::openLink(const std::string& address) {
  // fromUserInput gives a bare host name the http scheme, so it passes the check below, while a
  // mailto text keeps its own scheme and stops there.
  QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
  // Only web pages open; other schemes in a message are not followed.
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return;
  auto page = std::make_shared<ovra::BrakBaseWebViewController>();
  page->setUrlString(url.toString().toStdString());
  if (NavigationController* nav = navigationController()) nav->pushViewController(page, true);
}

void HostChatViewController::offerCopy(const QString& title, const QString& text) {
  if (text.isEmpty()) return;
  auto menu =
      AlertController::make(title + QStringLiteral(" ") + text, QString(), AlertStyle::ActionSheet);
  menu->addAction({QStringLiteral("复制"), AlertActionStyle::Default,
                   [text] { Pasteboard::general().setString(text); }});
  menu->addAction({QStringLiteral("取消"), AlertActionStyle::Cancel, {}});
  presentViewController(menu, true);
}

}  // namespace host
