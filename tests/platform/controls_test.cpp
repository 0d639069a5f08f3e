/*
 * These tests check the platform layer's controls on a Qt test window: Qt behaviours the code
 * relies on, radios linked to actions, TRadioGroup selection, colour helpers, TAction, speed
 * buttons, menu items and the binding helpers. Most tests build widgets parented to the fixture's
 * window_, change them by program calls and by simulated user input, and then check the result.
 * Handlers record their runs in log_ or in local counters. The fixture's boxes_ holds what a
 * guarded handler shows when it throws, and the tests expect the exception's message with a full
 * stop added. ShowActive is always called before any QTest mouse or key event.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/action.h"
#include "platform/application.h"
#include "platform/bindings.h"
#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/radiobutton.h"
#include "platform/radiogroup.h"
#include "platform/speedbutton.h"
#include "support/platform_window_test.h"

namespace {

// Adds an ordered log to the window fixture, so a test can check when a handler ran and what state
// the widgets were in at that moment.
class ControlsTest : public PlatformWindowTest {
protected:
    void SetUp() override {
        PlatformWindowTest::SetUp();
        // At 600 by 400 the window has room for the four 74-pixel speed buttons placed side by
        // side (0 to 296) and for the stacked radio items.
        window_->resize(600, 400);
    }

    void Log(const std::string& what) { log_.push_back(what); }

    // Each handler call appends one entry; tests compare the whole vector, or its last entry
    // together with its size.
    std::vector<std::string> log_;
};

// --- Qt behaviours the window relies on -------------------------------------------------------

TEST_F(ControlsTest, ListIndexBeyondItsEntriesShowsNoEntry) {
    // Widgets parented to window_ are owned by it through Qt's object tree, so the tests never
    // delete them.
    auto* list = new QComboBox(window_.get());
    list->addItems({"Нет", "Чет", "Нечет"});
    list->setCurrentIndex(2);
    // Index 5 is past the three entries, so Qt clears the selection to -1 rather than keeping
    // index 2; the window depends on this.
    list->setCurrentIndex(5);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->currentText(), QString());
    // A negative index other than -1 also leaves no entry selected.
    list->setCurrentIndex(-3);
    EXPECT_EQ(list->currentIndex(), -1);
}

TEST_F(ControlsTest, TrackBarHoldsItsRange) {
    auto* bar = new QSlider(Qt::Horizontal, window_.get());
    bar->setRange(0, 2);
    // Qt clamps values into the range 0..2: 5 becomes 2, -1 becomes 0 and 65535 becomes 2.
    bar->setValue(5);
    EXPECT_EQ(bar->value(), 2);
    bar->setValue(-1);
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(65535);
    EXPECT_EQ(bar->value(), 2);
}

// A radio turning on runs its action before the call returns, with the one it replaced off.
TEST_F(ControlsTest, RadioTurningOnRunsItsActionWithThePreviousOneAlreadyOff) {
    auto* first = new QRadioButton(window_.get());
    auto* second = new QRadioButton(window_.get());
    TAction action(QStringLiteral("ActionDecPointChange"), 0, nullptr);
    // The handler records both radios' states at the moment it runs, so the expected strings show
    // that the radio it replaced is already off.
    action.OnExecute = [&](QObject* sender) {
        EXPECT_EQ(sender, &action);
        Log(std::string("execute first=") + (first->isChecked() ? "on" : "off") +
            " second=" + (second->isChecked() ? "on" : "off"));
    };
    // Both radios share one action; it runs only for the radio that turns on, never for the one
    // turned off.
    LinkRadioAction(first, &action);
    LinkRadioAction(second, &action);

    SetChecked(first, true);
    EXPECT_EQ(log_, std::vector<std::string>{"execute first=on second=off"});
    SetChecked(second, true);
    EXPECT_EQ(log_.back(), "execute first=off second=on");
    SetChecked(second, true);  // already on: nothing
    EXPECT_EQ(log_.size(), 2u);

    // The window is shown and active so that the simulated clicks reach the radios.
    ShowActive();
    QTest::mouseClick(first, Qt::LeftButton);  // the user's click
    EXPECT_EQ(log_.back(), "execute first=on second=off");
    QTest::mouseClick(first, Qt::LeftButton);  // the selected one again: nothing
    EXPECT_EQ(log_.size(), 3u);
}

TEST_F(ControlsTest, ClearingAnExclusiveRadioRunsNothingAndKeepsTheExclusivity) {
    // The four radios share a parent, which is what groups auto-exclusive radios in Qt.
    auto* radios = new QWidget(window_.get());
    std::vector<QRadioButton*> r;
    for (int i = 0; i < 4; ++i) {
        r.push_back(new QRadioButton(radios));
    }
    int runs = 0;
    TAction action(QStringLiteral("a"), 0, nullptr);
    action.OnExecute = [&](QObject*) { ++runs; };
    for (QRadioButton* radio : r) {
        LinkRadioAction(radio, &action);
    }
    SetChecked(r[2], true);
    ASSERT_EQ(runs, 1);
    // Qt ignores setChecked(false) on the checked radio of an exclusive set; SetChecked is the
    // call that can clear it.
    r[2]->setChecked(false);  // Qt's own call refuses
    EXPECT_TRUE(r[2]->isChecked());

    for (QRadioButton* radio : r) {
        // Clearing runs no action, and every radio keeps autoExclusive, so runs stays at 1.
        SetChecked(radio, false);
    }
    EXPECT_EQ(runs, 1);
    for (QRadioButton* radio : r) {
        EXPECT_FALSE(radio->isChecked());
        EXPECT_TRUE(radio->autoExclusive());
    }
    // Two more radios turning on bring runs from 1 to 3, and r[0] turning off when r[1] turns on
    // shows exclusivity came back.
    SetChecked(r[0], true);
    SetChecked(r[1], true);
    EXPECT_FALSE(r[0]->isChecked()) << "still exclusive afterwards";
    EXPECT_EQ(runs, 3);

    // The same inside an exclusive button group.
    QButtonGroup group;
    group.addButton(r[0]);
    group.addButton(r[1]);
    // r[1] is on from the step above; SetChecked clears it inside an exclusive QButtonGroup too,
    // and the group stays exclusive.
    SetChecked(r[1], false);
    EXPECT_FALSE(r[1]->isChecked());
    EXPECT_TRUE(group.exclusive());
}

TEST_F(ControlsTest, SetCheckedRethrowsWhatTheActionRaised) {
    auto* radio = new QRadioButton(window_.get());
    auto* other = new QRadioButton(window_.get());
    TAction action(QStringLiteral("a"), 0, nullptr);
    action.OnExecute = [](QObject*) { throw Exception(QStringLiteral("точка")); };
    LinkRadioAction(radio, &action);
    // A program call lets the exception reach its caller: the radio stays on and no box is shown.
    EXPECT_THROW(SetChecked(radio, true), Exception);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_TRUE(boxes_.empty());

    ShowActive();
    // Clicking the other radio first turns radio off, so the next click turns it on and runs the
    // throwing action through the guard, which shows "точка.".
    QTest::mouseClick(other, Qt::LeftButton);
    QTest::mouseClick(radio, Qt::LeftButton);  // the user's click: the box
    EXPECT_EQ(boxes_, std::vector<QString>{QStringLiteral("точка.")});
}

TEST_F(ControlsTest, DisabledRadioIsStillSelectedByTheProgram) {
    auto* radio = new QRadioButton(window_.get());
    int runs = 0;
    TAction action(QStringLiteral("a"), 0, nullptr);
    action.OnExecute = [&](QObject*) { ++runs; };
    LinkRadioAction(radio, &action);
    radio->setEnabled(false);
    // Disabling blocks only the user: the program still selects the radio and the action runs
    // once.
    SetChecked(radio, true);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_FALSE(radio->isEnabled());
    EXPECT_EQ(runs, 1);
}

// --- Radio group ------------------------------------------------------------------------------

TEST_F(ControlsTest, RadioGroupIndexClearsAndHoldsWithinItsItems) {
    auto* group = new TRadioGroup(window_.get());
    group->setTitle(QStringLiteral("Тип шкалы"));
    const QStringList items{"заказанный диапазон отображения", "реальный электрический сигнал",
                            "шкала в % с шагом 0.1", "нормирующая (полная) шкала"};
    // SetItems makes one radio per item, laid out vertically, with none selected, so ItemIndex is
    // -1.
    group->SetItems(items);
    EXPECT_EQ(group->Items(), items);
    ASSERT_EQ(group->Buttons().size(), 4);
    EXPECT_EQ(group->ItemIndex(), -1);

    group->SetItemIndex(1);
    EXPECT_EQ(group->ItemIndex(), 1);
    group->SetItemIndex(3);
    EXPECT_EQ(group->ItemIndex(), 3);
    EXPECT_FALSE(group->Buttons()[1]->isChecked());
    // Unlike QComboBox, an index past the four items is ignored here and the selection stays at 3.
    group->SetItemIndex(9);
    EXPECT_EQ(group->ItemIndex(), 3);
    // -1 clears every item, and a later selection is exclusive again.
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
    group->SetItemIndex(0);
    group->SetItemIndex(2);
    EXPECT_EQ(group->ItemIndex(), 2) << "exclusive again after clearing";

    ShowActive();
    QTest::mouseClick(group->Buttons()[0], Qt::LeftButton);
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_TRUE(group->Buttons()[0]->isVisible());
    EXPECT_LT(group->Buttons()[0]->y(), group->Buttons()[1]->y()) << "items one under another";

    // New items replace the buttons and reset the selection to -1.
    group->SetItems({"a", "b"});
    EXPECT_EQ(group->Buttons().size(), 2);
    EXPECT_EQ(group->ItemIndex(), -1);
}

// --- Colours ----------------------------------------------------------------------------------

TEST_F(ControlsTest, FontColourAppliesToEveryKindOfControl) {
    auto* edit = new TEdit(window_.get());
    auto* list = new QComboBox(window_.get());
    auto* label = new QLabel(window_.get());
    auto* check = new QCheckBox(window_.get());
    auto* box = new QGroupBox(window_.get());
    auto* button = new QPushButton(window_.get());
    auto* group = new TRadioGroup(window_.get());
    group->SetItems({"a", "b"});
    const std::vector<QWidget*> controls{edit, list, label, check, box, button, group};
    ShowActive();
    // Each kind of control starts at clWindowText; red must reach the Text, WindowText and
    // ButtonText roles in both the Active and Inactive groups.
    for (QWidget* w : controls) {
        EXPECT_EQ(FontColor(w), clWindowText()) << w->metaObject()->className();
        SetFontColor(w, clRed());
        EXPECT_EQ(FontColor(w), QColor(Qt::red)) << w->metaObject()->className();
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            EXPECT_EQ(w->palette().color(QPalette::Active, role), QColor(Qt::red));
            EXPECT_EQ(w->palette().color(QPalette::Inactive, role), QColor(Qt::red));
        }
    }
    // The group's own radios take its colour, and resetting the group resets them as well.
    for (QRadioButton* item : group->Buttons()) {
        EXPECT_EQ(FontColor(item), QColor(Qt::red)) << "the items take the group's colour";
    }
    for (QWidget* w : controls) {
        SetFontColor(w, clWindowText());
        EXPECT_EQ(FontColor(w), clWindowText());
    }
    EXPECT_EQ(FontColor(group->Buttons()[0]), clWindowText());
}

TEST_F(ControlsTest, BackgroundColourFillsTheControl) {
    auto* check = new QCheckBox(window_.get());
    EXPECT_EQ(BackgroundColor(check), clBtnFace());
    SetBackgroundColor(check, clRed());
    EXPECT_EQ(BackgroundColor(check), QColor(Qt::red));
    EXPECT_EQ(check->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(check->palette().color(QPalette::Button), QColor(Qt::red));
    // Auto-fill is on so that the Window colour is actually painted behind the check box.
    EXPECT_TRUE(check->autoFillBackground());
    EXPECT_EQ(FontColor(check), clWindowText()) << "the text colour stays";
    SetBackgroundColor(check, clBtnFace());
    EXPECT_EQ(BackgroundColor(check), clBtnFace());
}

// This test needs no window. clWindowText comes from the palette's Text role, not its WindowText
// role.
TEST(ColourTest, PlatformColoursComeFromTheApplicationPalette) {
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(clRed(), QColor(Qt::red));
    EXPECT_EQ(clWindowText(), palette.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(clBtnText(), palette.color(QPalette::Active, QPalette::ButtonText));
    EXPECT_EQ(clBtnFace(), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_NE(clWindowText(), clRed());
}

// --- Actions, speed buttons, menu items, bindings ---------------------------------------------

TEST_F(ControlsTest, ActionExecutesOnlyWhileEnabled) {
    TAction action(QStringLiteral("Старт"), 2, nullptr);
    EXPECT_EQ(action.Tag, 2);
    EXPECT_EQ(action.text(), QStringLiteral("Старт"));
    // Execute returns true only when a handler ran: false with no handler and false while the
    // action is disabled.
    EXPECT_FALSE(action.Execute()) << "no handler";
    QObject* seen = nullptr;
    action.OnExecute = [&](QObject* sender) { seen = sender; };
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(seen, &action);
    seen = nullptr;
    action.setEnabled(false);
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(seen, nullptr);
    action.setEnabled(true);
    action.OnExecute = [](QObject*) { throw Exception(QStringLiteral("x")); };
    EXPECT_THROW(action.Execute(), Exception) << "Execute passes failures to its caller";
    // Qt's trigger goes through the guard, so the throw becomes the box "x." instead of leaving
    // the call.
    action.trigger();  // Qt's own trigger goes through the guard
    EXPECT_EQ(boxes_, std::vector<QString>{QStringLiteral("x.")});
}

// Four actions, each logging its caption, drive four buttons placed left to right at x = 0, 74,
// 148 and 222. Buttons 1 and 2 share GroupIndex 1; buttons 0 and 3 keep the default.
class SpeedButtonTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        for (const char* caption : {"Старт", "Режим", "Порт", "Выход"}) {
            auto* action = new TAction(QString::fromUtf8(caption), 1, window_.get());
            // caption points at a string literal, so the lambda can hold it after SetUp returns.
            action->OnExecute = [this, caption](QObject*) { Log(caption); };
            auto* button = new TSpeedButton(window_.get());
            button->move(74 * static_cast<int>(buttons_.size()), 0);
            button->resize(74, 46);
            button->SetAction(action);
            actions_.push_back(action);
            buttons_.push_back(button);
        }
        buttons_[1]->GroupIndex = 1;
        buttons_[2]->GroupIndex = 1;
        ShowActive();
    }
    std::vector<TAction*> actions_;
    std::vector<TSpeedButton*> buttons_;
};

TEST_F(SpeedButtonTest, ClickPutsTheButtonDownAndExecutesAlsoWhenDown) {
    EXPECT_EQ(buttons_[1]->text(), QStringLiteral("Режим"));
    EXPECT_EQ(buttons_[1]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(buttons_[1]->autoRaise());
    EXPECT_FALSE(buttons_[1]->Down());

    QTest::mouseClick(buttons_[1], Qt::LeftButton);
    EXPECT_TRUE(buttons_[1]->Down());
    QTest::mouseClick(buttons_[2], Qt::LeftButton);
    EXPECT_TRUE(buttons_[2]->Down());
    EXPECT_FALSE(buttons_[1]->Down()) << "one down in the group";
    // Clicking the button that is already down runs its action again, which is why the log ends
    // with "Порт" twice.
    QTest::mouseClick(buttons_[2], Qt::LeftButton);
    EXPECT_TRUE(buttons_[2]->Down()) << "a click on the down button leaves it down";
    EXPECT_EQ(log_, (std::vector<std::string>{"Режим", "Порт", "Порт"}));

    QTest::mouseClick(buttons_[0], Qt::LeftButton);  // no group: never down
    EXPECT_FALSE(buttons_[0]->Down());
    EXPECT_TRUE(buttons_[2]->Down()) << "a button outside the group changes nothing there";
    EXPECT_EQ(log_.back(), "Старт");
    // SetDown is ignored on a button outside any group.
    buttons_[0]->SetDown(true);
    EXPECT_FALSE(buttons_[0]->Down());

    // SetDown from the program moves the group's down button to 1 without executing, so the log
    // stays at four entries.
    buttons_[1]->SetDown(true);  // the program: no execute
    EXPECT_FALSE(buttons_[2]->Down());
    EXPECT_EQ(log_.size(), 4u);
}

TEST_F(SpeedButtonTest, ButtonFollowsItsAction) {
    // A disabled action disables its button, so a click neither runs the action nor puts the
    // button down.
    actions_[1]->setEnabled(false);
    EXPECT_FALSE(buttons_[1]->isEnabled());
    QTest::mouseClick(buttons_[1], Qt::LeftButton);
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(buttons_[1]->Down());
    actions_[1]->setEnabled(true);
    EXPECT_TRUE(buttons_[1]->isEnabled());

    actions_[2]->setVisible(false);
    EXPECT_FALSE(buttons_[2]->isVisible());
    actions_[2]->setVisible(true);
    EXPECT_TRUE(buttons_[2]->isVisible());

    actions_[3]->setText(QStringLiteral("Закрыть"));
    EXPECT_EQ(buttons_[3]->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(buttons_[3]->focusPolicy(), Qt::NoFocus) << "pressing one leaves the field";
}

TEST_F(SpeedButtonTest, FailureOfTheActionReachesTheBox) {
    actions_[1]->OnExecute = [](QObject*) { throw Exception(QStringLiteral("Ошибка")); };
    QTest::mouseClick(buttons_[1], Qt::LeftButton);
    EXPECT_EQ(boxes_, std::vector<QString>{QStringLiteral("Ошибка.")});
    // The button goes down even though its action threw.
    EXPECT_TRUE(buttons_[1]->Down());
}

TEST_F(ControlsTest, MenuItemFollowsItsActionAndExecutesIt) {
    QMenu menu(QStringLiteral("Настройка"));
    QAction* item = menu.addAction(QStringLiteral("mnuMode"));
    TAction action(QStringLiteral("Режим"), 1, nullptr);
    int runs = 0;
    action.OnExecute = [&](QObject*) { ++runs; };
    // The item takes the action's text in place of its own, follows its enabled and visible
    // states, and runs it through the guard.
    LinkMenuItem(item, &action);
    EXPECT_EQ(item->text(), QStringLiteral("Режим"));
    action.setEnabled(false);
    EXPECT_FALSE(item->isEnabled());
    action.setEnabled(true);
    action.setVisible(false);
    EXPECT_FALSE(item->isVisible());
    action.setVisible(true);
    item->trigger();
    EXPECT_EQ(runs, 1);
    action.OnExecute = [](QObject*) { throw Exception(QStringLiteral("меню")); };
    item->trigger();
    EXPECT_EQ(boxes_, std::vector<QString>{QStringLiteral("меню.")});
}

TEST_F(ControlsTest, ListHandlerRunsOnTheUsersPickOnly) {
    auto* list = new QComboBox(window_.get());
    list->addItems({"COM1", "COM2", "COM3"});
    std::vector<int> picks;
    BindActivated(list, [&] { picks.push_back(list->currentIndex()); });
    // A program change of the index does not run the bound handler.
    list->setCurrentIndex(1);  // the program
    EXPECT_TRUE(picks.empty());
    ShowActive();
    list->setFocus();
    // The key press is sent only once the list really has focus.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }));
    // Down moves from index 1 to 2, and the handler sees 2.
    QTest::keyClick(list, Qt::Key_Down);  // the user
    EXPECT_EQ(picks, std::vector<int>{2});
    BindActivated(list, [] { throw Exception(QStringLiteral("список")); });
    // Up picks index 1 and runs the newly bound throwing handler, whose message reaches the box.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(boxes_, std::vector<QString>{QStringLiteral("список.")});
}

TEST_F(ControlsTest, ClickHandlerIsGuarded) {
    auto* button = new QPushButton(QStringLiteral("Записать"), window_.get());
    int runs = 0;
    BindClick(button, [&] {
        ++runs;
        // An exception other than the platform's Exception is also caught; its box has an empty
        // message with no full stop added.
        throw std::runtime_error("not a platform exception");
    });
    ShowActive();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(boxes_, std::vector<QString>{QString()}) << "shown with an empty message";
}

}  // namespace
