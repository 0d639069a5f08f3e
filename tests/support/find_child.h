// Reaches a control or an action of a window by its object name, as the form description names
// it. A name that the window does not have, or a child of another kind, fails the test there and
// then: the test stops with the name in its message instead of running on a null pointer.
#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

struct MissingChild : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
T* FindChild(const QObject& root, const char* name) {
    T* child = root.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        const std::string what = std::string("no ") + T::staticMetaObject.className() +
                                 " named \"" + name + "\" in " + root.objectName().toStdString();
        ADD_FAILURE() << what;
        // Ends the test body; GoogleTest reports the exception as well.
        throw MissingChild(what);
    }
    return child;
}
