// The window's event handlers bound to Qt's own buttons and lists, each run through the guard of
// platform/application.h.
#pragma once

#include <functional>

class QAbstractButton;
class QComboBox;

void BindClick(QAbstractButton* button, std::function<void()> handler);
void BindActivated(QComboBox* list, std::function<void()> handler);  // the user's pick only
