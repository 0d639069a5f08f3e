// The about box, opened from the menu item "О программе ..." as a user opens it; the modal box
// is driven from a timer while its own loop runs.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/speedbutton.h"
#include "platform/timer.h"
#include "support/window_fixture.h"
#include "window/about.h"

namespace {

class AboutTest : public WindowFixture {
protected:
    // Opens the box from the menu and runs `act` on it once it is the active modal window.
    // Returns whether the box appeared and was closed by `act`; a box that `act` leaves open is
    // closed after a grace time so that the test fails instead of hanging.
    bool WithBox(const std::function<void(TfrmAbout&)>& act) {
        bool seen = false;
        bool leftOpen = false;
        QTimer poll;
        poll.setInterval(10);
        int attempts = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                if (++attempts > 500)
                    poll.stop();
                return;
            }
            poll.stop();
            seen = true;
            act(*box);
            QTimer::singleShot(3000, box, [&leftOpen, guarded = QPointer<TfrmAbout>(box)] {
                if (guarded && guarded->isVisible()) {
                    leftOpen = true;
                    guarded->reject();
                }
            });
        });
        poll.start();
        Child<QAction>("mnuAbout")->trigger();
        EXPECT_TRUE(seen) << "no about box appeared";
        EXPECT_FALSE(leftOpen) << "the box stayed open";
        EXPECT_TRUE(form->findChildren<TfrmAbout*>().isEmpty()) << "the box was not released";
        return seen && !leftOpen;
    }
};

TEST_F(AboutTest, ShowsTheTitleTheIconAndTheVersion) {
    QPixmap picture(32, 32);
    picture.fill(Qt::darkBlue);
    Application()->Icon = QIcon(picture);
    CreateForm();

    QString product, version, caption;
    bool modal = false, hasPicture = false;
    QWidget* parent = nullptr;
    EXPECT_TRUE(WithBox([&](TfrmAbout& box) {
        product = FindChild<QLabel>(box, "ProductName")->text();
        version = FindChild<QLabel>(box, "Version")->text();
        caption = box.windowTitle();
        modal = box.isModal();
        parent = box.parentWidget();
        hasPicture = !FindChild<QLabel>(box, "Image1")->pixmap().isNull();
        FindChild<QPushButton>(box, "OKButton")->click();
    }));
    EXPECT_EQ(product, "Тарвикон");
    EXPECT_EQ(version, "Версия 1.0 от 28.05.2008 г.");
    EXPECT_EQ(caption, "О программе");
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, form.get());
    EXPECT_TRUE(hasPicture);
}

// OK, Enter, Esc and the box's close button each end the modal loop.
TEST_F(AboutTest, OkEnterEscAndCloseEachCloseTheBox) {
    CreateForm();
    const std::pair<const char*, std::function<void(TfrmAbout&)>> ways[] = {
        {"OK",
         [](TfrmAbout& box) {
             QTest::mouseClick(FindChild<QPushButton>(box, "OKButton"), Qt::LeftButton);
         }},
        {"Enter", [](TfrmAbout& box) { QTest::keyClick(&box, Qt::Key_Return); }},
        {"Esc", [](TfrmAbout& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"close", [](TfrmAbout& box) { box.close(); }},
    };
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way);
        EXPECT_TRUE(WithBox(act));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Each opening builds a new box with the title of that moment; nothing of the last one stays.
TEST_F(AboutTest, EachOpeningIsANewBoxWithTheTitleOfTheMoment) {
    CreateForm();
    QString first, second;
    EXPECT_TRUE(WithBox([&](TfrmAbout& box) {
        first = FindChild<QLabel>(box, "ProductName")->text();
        FindChild<QLabel>(box, "ProductName")->setText(QStringLiteral("изменено в первом окне"));
        box.accept();
    }));
    Application()->Title = QStringLiteral("Тарвикон (второе открытие с длинным названием)");
    EXPECT_TRUE(WithBox([&](TfrmAbout& box) {
        second = FindChild<QLabel>(box, "ProductName")->text();
        EXPECT_TRUE(FindChild<QLabel>(box, "ProductName")->wordWrap());
        EXPECT_EQ(FindChild<QLabel>(box, "ProductName")->size(), QSize(185, 33));
        box.accept();
    }));
    EXPECT_EQ(first, "Тарвикон");
    EXPECT_EQ(second, "Тарвикон (второе открытие с длинным названием)");
}

// A live page's poll goes on behind the modal box.
TEST_F(AboutTest, PollKeepsRunningBehindTheBox) {
    Start();
    Press(Child<TSpeedButton>("sbData"));
    ASSERT_TRUE(form->GetTimer().Active());
    constexpr std::size_t kTwoTicks = 2 * 3;  // three requests a tick
    std::size_t whileOpen = 0;
    EXPECT_TRUE(WithBox([&](TfrmAbout& box) {
        const std::size_t atOpen = instrument.ExchangeCount();
        // Wait, inside the box's own loop, until the poll has ticked twice more.
        auto* waiter = new QTimer(&box);
        QObject::connect(waiter, &QTimer::timeout, &box, [&, atOpen, waiter, boxPtr = &box] {
            if (instrument.ExchangeCount() >= atOpen + kTwoTicks) {
                whileOpen = instrument.ExchangeCount() - atOpen;
                waiter->stop();
                boxPtr->accept();
            }
        });
        waiter->start(5);
    }));
    EXPECT_GE(whileOpen, kTwoTicks);
}

}  // namespace
