// Puts an input area under a host screen as the chat screen holds it, for the input tests that
// drive the input area without a conversation.
#pragma once

#include <QRectF>
#include <memory>

#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ovra::test {

// box becomes host's child, its view laid over the lower part of host's, telling delegate.
inline void mountInputArea(platform::ViewController& host,
                           const std::shared_ptr<KoxChatBoxViewController>& box,
                           KoxChatBoxViewControllerDelegate* delegate) {
  host.addChildViewController(box);
  host.view()->addSubview(box->view());
  box->view()->setFrame(QRectF(0, 400, 375, 812));
  box->setDelegate(delegate);
}

}  // namespace ovra::test
