// The handler of a control's event as the window binds and clears it at run time; the sender is
// the control that raised it.
#pragma once

#include <functional>

class QObject;

using TNotifyEvent = std::function<void(QObject* sender)>;
