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
        product = box.ProductName->text();
        version = box.Version->text();
        caption = box.windowTitle();
        modal = box.isModal();
        parent = box.parentWidget();
        hasPicture = !box.Image1->pixmap().isNull();
        box.OKButton->click();
    }));
    Application()->Icon = QIcon();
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
        {"OK", [](TfrmAbout& box) { QTest::mouseClick(box.OKButton, Qt::LeftButton); }},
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
        first = box.ProductName->text();
        box.ProductName->setText(QStringLiteral("изменено в первом окне"));
        box.accept();
    }));
    Application()->Title = QStringLiteral("Тарвикон (второе открытие с длинным названием)");
    EXPECT_TRUE(WithBox([&](TfrmAbout& box) {
        second = box.ProductName->text();
        EXPECT_TRUE(box.ProductName->wordWrap());
        EXPECT_EQ(box.ProductName->size(), QSize(185, 33));
        box.accept();
    }));
    Application()->Title = QStringLiteral("Тарвикон");
    EXPECT_EQ(first, "Тарвикон");
    EXPECT_EQ(second, "Тарвикон (второе открытие с длинным названием)");
}

// A live page's poll goes on behind the modal box.
TEST_F(AboutTest, PollKeepsRunningBehindTheBox) {
    CreateForm();
    int ticks = 0;
    form->Timer->SetInterval(20);
    form->Timer->SetOnTimer([&ticks](QObject*) { ++ticks; });
    form->Timer->SetEnabled(true);
    int ticksWhileOpen = 0;
    EXPECT_TRUE(WithBox([&](TfrmAbout& box) {
        const int atOpen = ticks;
        // Wait, inside the box's own loop, until the poll has ticked twice more.
        auto* waiter = new QTimer(&box);
        QObject::connect(waiter, &QTimer::timeout, &box, [&, atOpen, waiter, boxPtr = &box] {
            if (ticks >= atOpen + 2) {
                ticksWhileOpen = ticks - atOpen;
                waiter->stop();
                boxPtr->accept();
            }
        });
        waiter->start(5);
    }));
    form->Timer->SetEnabled(false);
    EXPECT_GE(ticksWhileOpen, 2);
}

}  // namespace
