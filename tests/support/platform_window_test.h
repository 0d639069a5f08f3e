// A plain top-level window for the controls under test, shown and active so that focus moves
// between its children as it does in the tool's window, and the standard exception box
// replaced by a recorder.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/application.h"

class PlatformWindowTest : public testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        Application()->ExceptionBoxHook = [this](const QString&, const QString& text) {
            boxes_.push_back(text);
        };
    }
    void TearDown() override { Application()->ExceptionBoxHook = nullptr; }

    void ShowActive() {
        window_->show();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    std::unique_ptr<QWidget> window_;
    std::vector<QString> boxes_;  // what the standard exception box would have shown
};
