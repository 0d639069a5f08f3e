#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/edit.h"
#include "platform/maskedit.h"
#include "platform/notifyevent.h"
#include "support/paint_counter.h"
#include "support/platform_window_test.h"

namespace {

// A shown, active window with two edits and a button, the exception box recorded.
class EditTest : public PlatformWindowTest {
protected:
    void SetUp() override {
        PlatformWindowTest::SetUp();
        auto* layout = new QVBoxLayout(window_.get());
        a_ = new TEdit(window_.get());
        b_ = new TEdit(window_.get());
        button_ = new QPushButton(QStringLiteral("Прочитать"), window_.get());
        button_->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(a_);
        layout->addWidget(b_);
        layout->addWidget(button_);
        ASSERT_NO_FATAL_FAILURE(ShowActive());
        // The window's activation gave the first edit the focus; each test starts elsewhere.
        Focus(button_);
    }

    void Focus(QWidget* w, Qt::FocusReason reason = Qt::OtherFocusReason) {
        w->setFocus(reason);
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
    }

    // Another window takes the activation, and with it the focus, as a box does.
    void ActivateOther(QWidget& other) {
        other.show();
        QApplication::setActiveWindow(&other);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }

    void Log(const std::string& what) { log_.push_back(what); }
    void Watch(TEdit* edit, const std::string& name) {
        edit->OnEnter = [this, name](QObject*) { Log("enter " + name); };
        edit->OnExit = [this, name](QObject*) { Log("exit " + name); };
    }

    TEdit* a_ = nullptr;
    TEdit* b_ = nullptr;
    QPushButton* button_ = nullptr;
    std::vector<std::string> log_;
};

// An edit's text has one pair of names: Qt's setText/text set and read the line as it is drawn
// (for a masked edit, not its text) and bypass the program's change, so they do not compile on
// the window's edits; Qt still reaches them through QLineEdit.
template <class Edit>
concept SetsTheLine = requires(Edit& edit, const QString& text) {
    edit.setText(text);
};
template <class Edit>
concept ReadsTheLine = requires(const Edit& edit) {
    edit.text();
};
static_assert(SetsTheLine<QLineEdit> && ReadsTheLine<QLineEdit>);
static_assert(!SetsTheLine<TEdit> && !ReadsTheLine<TEdit>);
static_assert(!SetsTheLine<TMaskEdit> && !ReadsTheLine<TMaskEdit>);

TEST_F(EditTest, ChangeRunsInsideSetTextAndNotForTheSameText) {
    std::vector<QString> seen;
    a_->OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, a_);
        seen.push_back(a_->Text());
    };
    a_->SetText(QStringLiteral("12"));
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("12")}) << "ran before SetText returned";
    a_->SetText(QStringLiteral("12"));
    EXPECT_EQ(seen.size(), 1u) << "the same text is no change";
    a_->SetText(QString());
    EXPECT_EQ(seen.back(), QString());
    EXPECT_EQ(a_->Text(), QString());
}

// Setting an edit to the text it holds is no change at all: a poll that shows a steady reading
// leaves the user's selection and the caret alone and draws nothing.
TEST_F(EditTest, TheSameTextAgainKeepsSelectionAndCaretAndDrawsNothing) {
    auto* unit = new TMaskEdit(window_.get());
    unit->SetEditMask(QStringLiteral("!cccccc;1; "));
    window_->layout()->addWidget(unit);
    unit->show();
    for (TEdit* edit : {a_, static_cast<TEdit*>(unit)}) {
        SCOPED_TRACE(edit == a_ ? "edit" : "masked edit");
        edit->SetText(QStringLiteral("12.345"));
        int changes = 0;
        edit->OnChange = [&changes](QObject*) { ++changes; };
        edit->setSelection(1, 2);
        ASSERT_TRUE(PaintCounter::Flush(button_));
        PaintCounter paints;
        paints.Watch(edit);

        edit->SetText(QStringLiteral("12.345"));
        ASSERT_TRUE(PaintCounter::Flush(button_));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("2."));
        EXPECT_EQ(edit->cursorPosition(), 3);
        EXPECT_EQ(paints.Painted(), std::vector<std::string>{});
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(EditTest, ChangeRunsForEveryTypedCharacter) {
    std::vector<QString> seen;
    a_->OnChange = [&](QObject*) { seen.push_back(a_->Text()); };
    Focus(a_);
    QTest::keyClicks(a_, "12");
    QTest::keyClick(a_, Qt::Key_Backspace);
    EXPECT_EQ(seen, (std::vector<QString>{"1", "12", "1"}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(EditTest, FailureInsideSetTextEndsTheOperationThatSetIt) {
    a_->OnChange = [](QObject*) { throw EConvertError::NotAFloat(QStringLiteral("abc")); };
    bool operationWentOn = false;
    try {
        a_->SetText(QStringLiteral("abc"));
        operationWentOn = true;
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
    EXPECT_FALSE(operationWentOn);
    EXPECT_EQ(a_->Text(), QStringLiteral("abc")) << "the text was set before the handler ran";
    EXPECT_TRUE(boxes_.empty());
}

// The failure of a handler started by the user's typing reaches the exception box and the
// edit goes on taking keys.
TEST_F(EditTest, FailureWhileTypingReachesTheBoxAndTypingGoesOn) {
    a_->OnChange = [this](QObject*) {
        if (a_->Text().endsWith('-')) {
            throw EConvertError::NotAFloat(a_->Text());
        }
    };
    Focus(a_);
    QTest::keyClicks(a_, "-5");
    EXPECT_EQ(boxes_, std::vector<QString>{"'-' is not a valid floating point value."});
    EXPECT_EQ(a_->Text(), QStringLiteral("-5"));
    EXPECT_TRUE(a_->hasFocus());
}

// A watcher that rewrites its own field runs once more on the new text, inside the rewrite.
TEST_F(EditTest, WatcherRewritingItsOwnTextRunsOnceMore) {
    int runs = 0;
    a_->OnChange = [&](QObject*) {
        ++runs;
        if (a_->Text().toInt() > 2) {
            a_->SetText(QStringLiteral("2"));
        }
    };
    Focus(a_);
    QTest::keyClicks(a_, "5");
    EXPECT_EQ(a_->Text(), QStringLiteral("2"));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(EditTest, FailureOfANestedRewriteEndsBothHandlers) {
    // b's watcher fails; a's watcher rewrites b, so a's own SetText caller sees the failure.
    b_->OnChange = [](QObject*) { throw Exception(QStringLiteral("b")); };
    bool aWentOn = false;
    a_->OnChange = [&](QObject*) {
        b_->SetText(QStringLiteral("x"));
        aWentOn = true;
    };
    EXPECT_THROW(a_->SetText(QStringLiteral("y")), Exception);
    EXPECT_FALSE(aWentOn);
    EXPECT_EQ(b_->Text(), QStringLiteral("x"));
}

TEST_F(EditTest, HandlersMaySetAndClearThemselvesWhileRunning) {
    int watcherRuns = 0;
    const TNotifyEvent watcher = [&](QObject*) { ++watcherRuns; };
    a_->OnEnter = [&](QObject* sender) { static_cast<TEdit*>(sender)->OnChange = watcher; };
    a_->OnExit = [&](QObject* sender) {
        auto* edit = static_cast<TEdit*>(sender);
        edit->OnChange = nullptr;
        edit->OnExit = nullptr;  // clears the handler that is running now
    };
    a_->SetText(QStringLiteral("before"));
    EXPECT_EQ(watcherRuns, 0);
    Focus(a_);
    QTest::keyClicks(a_, "1");
    EXPECT_EQ(watcherRuns, 1);
    Focus(b_);
    EXPECT_FALSE(a_->OnChange);
    EXPECT_FALSE(a_->OnExit);
    a_->SetText(QStringLiteral("after"));
    EXPECT_EQ(watcherRuns, 1);

    // A change handler that replaces itself: the running one finishes, the next change runs
    // the new one.
    std::vector<int> order;
    b_->OnChange = [&](QObject*) {
        order.push_back(1);
        b_->OnChange = [&](QObject*) { order.push_back(2); };
        order.push_back(11);
    };
    b_->SetText(QStringLiteral("p"));
    b_->SetText(QStringLiteral("q"));
    EXPECT_EQ(order, (std::vector<int>{1, 11, 2}));
}

TEST_F(EditTest, EnterAndExitFollowFocusMovesBetweenControls) {
    Watch(a_, "a");
    Watch(b_, "b");
    Focus(a_);
    EXPECT_EQ(log_, std::vector<std::string>{"enter a"});
    log_.clear();

    QTest::keyClick(a_, Qt::Key_Tab);
    ASSERT_TRUE(b_->hasFocus());
    EXPECT_EQ(log_, (std::vector<std::string>{"exit a", "enter b"})) << "tab";
    log_.clear();

    QTest::keyClick(b_, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(a_->hasFocus());
    EXPECT_EQ(log_, (std::vector<std::string>{"exit b", "enter a"})) << "back-tab";
    log_.clear();

    QTest::mouseClick(b_, Qt::LeftButton);
    ASSERT_TRUE(b_->hasFocus());
    EXPECT_EQ(log_, (std::vector<std::string>{"exit a", "enter b"})) << "mouse";
    log_.clear();

    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_TRUE(button_->hasFocus());
    EXPECT_EQ(log_, std::vector<std::string>{"exit b"}) << "to a button";
}

// The exception box, another window or a popup taking the focus for a while is no exit: the
// field keeps its watcher.
TEST_F(EditTest, NoEnterOrExitOnActivationOrPopup) {
    Watch(a_, "a");
    Focus(a_);
    log_.clear();

    QWidget other;
    ASSERT_NO_FATAL_FAILURE(ActivateOther(other));
    EXPECT_FALSE(a_->hasFocus());
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    ASSERT_TRUE(QTest::qWaitFor([this] { return a_->hasFocus(); }));
    EXPECT_TRUE(log_.empty()) << log_.front();
    log_.clear();

    QMenu menu(window_.get());
    menu.addAction(QStringLiteral("Вырезать"));
    menu.popup(a_->mapToGlobal(QPoint(2, 2)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return a_->hasFocus(); }));
    EXPECT_TRUE(log_.empty()) << log_.front();

    // The menu bar takes the focus while the user goes through it by the keyboard (Alt), and
    // gives it back.
    auto* bar = new QMenuBar(window_.get());
    bar->addMenu(QStringLiteral("Файл"));
    bar->show();
    bar->setFocus(Qt::MenuBarFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->hasFocus(); }));
    a_->setFocus(Qt::MenuBarFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([this] { return a_->hasFocus(); }));
    EXPECT_TRUE(log_.empty()) << log_.front();
}

// Without a window manager the window left for a box or another window becomes active again only
// when the user clicks into it, and the focus then arrives on the control clicked with the
// activation reason, as it does when it comes back to the field it left. Where it lands decides:
// on the field still entered nothing runs, anywhere else that field is left (and an edit
// entered).
TEST_F(EditTest, ComingBackFromAnotherWindowOntoAnotherControlIsAMove) {
    Watch(a_, "a");
    Watch(b_, "b");
    const struct {
        const char* name;
        QWidget* clicked;
        std::vector<std::string> log;
    } cases[] = {
        {"the field left", a_, {}},
        {"another edit", b_, {"exit a", "enter b"}},
        {"a button", button_, {"exit a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Focus(button_);
        Focus(a_);
        log_.clear();

        QWidget other;
        ASSERT_NO_FATAL_FAILURE(ActivateOther(other));
        // The window is not active: the click only makes the control the one to get the focus.
        QTest::mouseClick(c.clicked, Qt::LeftButton);
        EXPECT_TRUE(log_.empty());
        ASSERT_NO_FATAL_FAILURE(ShowActive());
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.clicked->hasFocus(); }));
        EXPECT_EQ(log_, c.log);
    }
}

TEST_F(EditTest, FailureOfEnterReachesTheBoxAndTheFocusStays) {
    a_->OnEnter = [](QObject*) { throw Exception(QStringLiteral("Вход")); };
    Focus(b_);
    QTest::mouseClick(a_, Qt::LeftButton);
    EXPECT_EQ(boxes_, std::vector<QString>{QStringLiteral("Вход.")});
    EXPECT_TRUE(a_->hasFocus());
}

}  // namespace
