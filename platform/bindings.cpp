/*
 * Connects a button's click or a combo box's activation to a handler, which is moved into the
 * connection and run through guard::Run so nothing it throws reaches Qt.
 */
#include "platform/bindings.h"

#include <QAbstractButton>
#include <QComboBox>

#include <utility>

#include "platform/application.h"

void BindClick(QAbstractButton* button, std::function<void()> handler) {
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [handler = std::move(handler)] { guard::Run(handler); });
}

void BindActivated(QComboBox* list, std::function<void()> handler) {
    QObject::connect(list, &QComboBox::activated, list,
                     [handler = std::move(handler)](int) { guard::Run(handler); });
}
