/*
 * Logs className_ from the base destructor, after the subclass's own destructor has run.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/UI/QivViewController.h"

#include "OvraClientKit/Chat/Tool/kitUtils.h"

namespace ovra {

QivViewController::~QivViewController() { kitUtils::consoleLog(className_ + "释放了"); }

}  // namespace ovra
