#include "platform/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// The exception box replaced by a recorder, as every test of the window does.
class BoxFixture : public testing::Test {
protected:
    void SetUp() override {
        savedTitle_ = Application()->Title;
        Application()->Title = QStringLiteral("Тарвикон");
        Application()->ExceptionBoxHook = [this](const QString& title, const QString& text) {
            titles_.push_back(title);
            texts_.push_back(text);
        };
    }
    void TearDown() override {
        Application()->ExceptionBoxHook = nullptr;
        Application()->Title = savedTitle_;
    }

    QString savedTitle_;
    std::vector<QString> titles_;
    std::vector<QString> texts_;
};

struct BoxTextCase {
    const char* message;
    const char* shown;
};

class BoxTextTest : public testing::TestWithParam<BoxTextCase> {};

TEST_P(BoxTextTest, AddsAFullStopAfterACharacterThatSortsAfterIt) {
    EXPECT_EQ(TApplication::BoxText(QString::fromUtf8(GetParam().message)),
              QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Messages, BoxTextTest,
                         testing::Values(BoxTextCase{"", ""},  // no message, no full stop
                                         BoxTextCase{"Unable to write to /x/tune.ini",
                                                     "Unable to write to /x/tune.ini."},
                                         BoxTextCase{"'a' is not a valid floating point value",
                                                     "'a' is not a valid floating point value."},
                                         BoxTextCase{"Готово",
                                                     "Готово."},  // Cyrillic: bytes above 0xC0
                                         BoxTextCase{"Номер 7", "Номер 7."},      // a digit, 0x37
                                         BoxTextCase{"Ёмкость Ё", "Ёмкость Ё."},  // 0xA8
                                         BoxTextCase{"Конец.", "Конец."},  // the full stop itself
                                         BoxTextCase{"Нет овета!", "Нет овета!"},  // 0x21
                                         BoxTextCase{"a-", "a-"},                  // 0x2D
                                         BoxTextCase{"a,", "a,"},                  // 0x2C
                                         BoxTextCase{"a ", "a "},                  // 0x20
                                         BoxTextCase{"a/", "a/."},      // 0x2F, just after '.'
                                         BoxTextCase{"50 °", "50 °."},  // 0xB0
                                         BoxTextCase{"中", "中."}));    // not in cp1251: '?' (0x3F)

TEST_F(BoxFixture, HandleExceptionShowsAPlatformExceptionWithItsMessage) {
    try {
        throw Exception(QStringLiteral("Нет связи"));
    } catch (...) {
        Application()->HandleException();
    }
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(titles_[0], QStringLiteral("Тарвикон"));
    EXPECT_EQ(texts_[0], QStringLiteral("Нет связи."));
}

TEST_F(BoxFixture, HandleExceptionShowsAnythingElseWithAnEmptyMessage) {
    try {
        throw std::runtime_error("not shown");
    } catch (...) {
        Application()->HandleException();
    }
    try {
        throw 42;
    } catch (...) {
        Application()->HandleException();
    }
    EXPECT_EQ(texts_, (std::vector<QString>{QString(), QString()}));
}

TEST_F(BoxFixture, ShowExceptionUsesTheTitleOfTheMoment) {
    Application()->Title = QStringLiteral("Другое");
    Application()->ShowException(Exception(QStringLiteral("x")));
    ASSERT_EQ(titles_.size(), 1u);
    EXPECT_EQ(titles_[0], QStringLiteral("Другое"));
    EXPECT_EQ(texts_[0], QStringLiteral("x."));
}

TEST(ApplicationTest, InitializeTakesTheProgramPath) {
    TApplication app;
    app.Initialize();
    EXPECT_EQ(app.ExeName, QCoreApplication::applicationFilePath());
    TApplication pointed;
    pointed.ExeName = QStringLiteral("/tmp/x/tune");
    pointed.Initialize();
    EXPECT_EQ(pointed.ExeName, QStringLiteral("/tmp/x/tune")) << "a test's path stays";
    EXPECT_EQ(Application(), Application());
}

TEST_F(BoxFixture, GuardShowsWhatAHandlerThrowsOutsideAProgramChange) {
    bool after = false;
    guard::Run([] { throw Exception(QStringLiteral("сбой")); });
    guard::Run([&] { after = true; });
    EXPECT_TRUE(after);
    EXPECT_EQ(texts_, std::vector<QString>{QStringLiteral("сбой.")});
}

TEST_F(BoxFixture, ProgramChangeRethrowsWhatAGuardedHandlerRaisedInside) {
    bool changeFinished = false;
    bool operationGoesOn = false;
    try {
        guard::ProgramChange([&] {
            guard::Run([] { throw EConvertError::NotAFloat(QStringLiteral("x")); });
            changeFinished = true;  // the change itself runs to its end, as Qt's call does
        });
        operationGoesOn = true;
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x' is not a valid floating point value"));
    }
    EXPECT_TRUE(changeFinished);
    EXPECT_FALSE(operationGoesOn);
    EXPECT_TRUE(texts_.empty()) << "the box is the business of whoever made the change";
}

TEST_F(BoxFixture, ProgramChangeKeepsTheFirstFailureAndKeepsTheTypeOfAnyException) {
    try {
        guard::ProgramChange([] {
            guard::Run([] { throw std::runtime_error("first"); });
            guard::Run([] { throw Exception(QStringLiteral("second")); });
        });
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(texts_.empty());
}

TEST_F(BoxFixture, ProgramChangeWithoutFailurePassesAndDirectThrowsPass) {
    int runs = 0;
    guard::ProgramChange([&] { guard::Run([&] { ++runs; }); });
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(guard::ProgramChange([] { throw Exception(QStringLiteral("d")); }), Exception);
    // After both, a handler outside any change shows its failure again.
    guard::Run([] { throw Exception(QStringLiteral("box")); });
    EXPECT_EQ(texts_, std::vector<QString>{QStringLiteral("box.")});
}

// A change inside a handler inside a change: the inner change rethrows into the handler, which
// passes it on to its own guard, and the outer change rethrows it in turn.
TEST_F(BoxFixture, NestedProgramChangesEachEndTheirOperation) {
    std::vector<std::string> trace;
    try {
        guard::ProgramChange([&] {
            guard::Run([&] {
                trace.push_back("outer handler");
                guard::ProgramChange([&] {
                    guard::Run([&] {
                        trace.push_back("inner handler");
                        throw Exception(QStringLiteral("inner"));
                    });
                    trace.push_back("inner change ends");
                });
                trace.push_back("outer handler goes on");  // must not run
            });
            trace.push_back("outer change ends");
        });
        trace.push_back("operation goes on");  // must not run
    } catch (const Exception& e) {
        trace.push_back("caught " + e.Message().toStdString());
    }
    EXPECT_EQ(trace,
              (std::vector<std::string>{"outer handler", "inner handler", "inner change ends",
                                        "outer change ends", "caught inner"}));
    EXPECT_TRUE(texts_.empty());
}

// A handler that catches the failure of its own inner change keeps the outer change clean.
TEST_F(BoxFixture, AHandlerThatCatchesItsInnerChangeLeavesTheOuterChangeClean) {
    bool caughtInside = false;
    EXPECT_NO_THROW(guard::ProgramChange([&] {
        guard::Run([&] {
            try {
                guard::ProgramChange([] { guard::Run([] { throw Exception("x"); }); });
            } catch (const Exception&) {
                caughtInside = true;
            }
        });
    }));
    EXPECT_TRUE(caughtInside);
    EXPECT_TRUE(texts_.empty());
}

// The real box, inspected and closed from a timer while its own loop runs.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
};

// Closes each box that opens, innermost first, after recording it; runs `whenOpen` once, for
// the first box, while that box is open.
class BoxCloser {
public:
    explicit BoxCloser(std::function<void()> whenOpen = {}) : whenOpen_(std::move(whenOpen)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }
    std::vector<SeenBox> seen;

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            return;
        }
        if (whenOpen_) {
            // From a timer of its own: Qt runs no timer again while its tick is running, and
            // this one must go on polling inside the loop of the box that `run` may open.
            QTimer::singleShot(0, std::move(whenOpen_));
            whenOpen_ = nullptr;
            return;
        }
        seen.push_back({box->windowTitle(), box->text(), box->icon(), box->textFormat(),
                        box->standardButtons()});
        box->button(QMessageBox::Ok)->click();
    }
    QTimer timer_;
    std::function<void()> whenOpen_;
};

TEST(ExceptionBoxTest, TheBoxIsModalWithAnErrorIconAndOk) {
    Application()->ExceptionBoxHook = nullptr;
    const QString savedTitle = Application()->Title;
    Application()->Title = QStringLiteral("Тарвикон");
    BoxCloser closer;
    Application()->ShowException(Exception(QStringLiteral("<b>Нет</b> файла")));
    ASSERT_EQ(closer.seen.size(), 1u);
    EXPECT_EQ(closer.seen[0].title, QStringLiteral("Тарвикон"));
    EXPECT_EQ(closer.seen[0].text, QStringLiteral("<b>Нет</b> файла.")) << "plain text";
    EXPECT_EQ(closer.seen[0].format, Qt::PlainText);
    EXPECT_EQ(closer.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(closer.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    Application()->Title = savedTitle;
}

// A handler that the box's own loop runs (a timer tick) is part of no program change under
// way, even when the box was opened inside one: its failure gets a box of its own.
TEST(ExceptionBoxTest, HandlersRunByTheBoxLoopBelongToNoChange) {
    Application()->ExceptionBoxHook = nullptr;
    BoxCloser closer([] { guard::Run([] { throw Exception(QStringLiteral("тик")); }); });
    EXPECT_NO_THROW(guard::ProgramChange(
        [] { Application()->ShowException(Exception(QStringLiteral("первое"))); }));
    ASSERT_EQ(closer.seen.size(), 2u);
    EXPECT_EQ(closer.seen[0].text, QStringLiteral("тик."));
    EXPECT_EQ(closer.seen[1].text, QStringLiteral("первое."));
}

}  // namespace
