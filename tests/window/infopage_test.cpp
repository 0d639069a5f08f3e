// The information page of the real window: program version and device name against the
// simulated instrument.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/speedbutton.h"
#include "platform/sysutils.h"
#include "support/window_fixture.h"

namespace {

const std::string kReadVersion = "01 03 01 00 00 0A C4 31";
const std::string kReadName = "01 03 0B 00 00 0A C7 E9";
const std::string kNoAnswer = "Ошибка! Нет овета!";

// Fixture for the information page. WindowFixture supplies the form, the simulated instrument and
// the helpers used here: Start, Press, Child, Frames, FontColor and Stop.
class InformationPage : public WindowFixture {
protected:
    // Start must come before the page button is pressed. Opening the page is itself what sends the
    // version and name reads that the first test checks.
    void OpenPage() {
        Start();
        Press(Child<TSpeedButton>("sbInformation"));
    }
    // Reads the left panel's error label as it stands after the last exchange. An empty string
    // means the last exchange raised no error.
    std::string Errors() const { return Child<QLabel>("lblErrors")->text().toStdString(); }
    // A name's bytes as the line carries them: the characters of each register swapped.
    static sim::Bytes OnTheLine(const std::string& text) {
        // Takes the text's bytes unchanged. A Cyrillic name must therefore already be in its
        // single-byte form before it is passed in.
        sim::Bytes bytes(text.begin(), text.end());
        // A shorter name is padded with zeros and a longer one is cut, so the result always has
        // exactly 20 bytes.
        bytes.resize(20, 0);
        // Swaps each pair in place. For example, "AB12" becomes 'B','A','2','1' followed by
        // sixteen zeros, which is the 42 41 32 31 run in the write frame of the padding test
        // below.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
        return bytes;
    }
    // The 20 data bytes of the last write frame.
    sim::Bytes LastWrittenName() const {
        const auto frames = instrument.Frames();
        // A name write frame is 29 bytes long: 7 before the data, 20 data bytes and 2 after. No
        // frame, or a frame of any other length, yields an empty vector, so the comparison fails
        // instead of reading out of range.
        if (frames.empty() || frames.back().bytes.size() != 29)
            return {};
        const sim::Bytes& f = frames.back().bytes;
        // Offsets 7 up to 27 are the 20 data bytes that follow the 7 header bytes.
        return sim::Bytes(f.begin() + 7, f.begin() + 27);
    }
};

TEST_F(InformationPage, OpeningReadsTheVersionThenTheName) {
    // Ten registers hold the version text; the same size is used for the name below.
    instrument.SetText(0x0100, "v2.07", 10);
    // The name is stored as code page 1251 bytes, and the field is expected to show it decoded
    // back to Unicode.
    instrument.SetText(0x0B00, ToCp1251(QStringLiteral("Тарвикон-1")).toStdString(), 10);
    OpenPage();
    // Opening the page sends exactly two requests, the version read first and then the name read,
    // and nothing else.
    EXPECT_EQ(Frames(), (std::vector<std::string>{kReadVersion, kReadName}));
    EXPECT_EQ(Child<TEdit>("edtInformationProgVer")->Text(), QStringLiteral("v2.07"));
    EXPECT_EQ(Child<TEdit>("edtInformationDevName")->Text(), QStringLiteral("Тарвикон-1"));
    EXPECT_EQ(Errors(), "");
    auto* gbInformation = Child<QGroupBox>("gbInformation");
    EXPECT_EQ(form->GetCurrentPage(), gbInformation);
    EXPECT_EQ(gbInformation->title(), QStringLiteral("Информация"));
}

TEST_F(InformationPage, ANameIsShownUpToItsZeroAndAtMostTwentyCharacters) {
    OpenPage();
    // The three cases are a short name ended by a zero, a name that fills all 20 bytes with no
    // zero after it, and an empty name.
    const std::pair<std::string, std::string> cases[] = {
        {"AB", "AB"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"", ""},
    };
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        // Each case rewrites the same registers, and the press reads them again, so each case
        // depends only on its own stored text.
        instrument.SetText(0x0B00, stored, 10);
        Press(Child<QPushButton>("btnInformationDevNameRd"));
        EXPECT_EQ(Child<TEdit>("edtInformationDevName")->Text().toStdString(), shown);
    }
}

TEST_F(InformationPage, TypedVersionTextIsReplacedByTheInstruments) {
    instrument.SetText(0x0100, "1.0", 10);
    OpenPage();
    auto* edtInformationProgVer = Child<TEdit>("edtInformationProgVer");
    edtInformationProgVer->setFocus();
    // The keys go into the field before the read, so the check shows that the read replaces the
    // whole field instead of merging with the typed text.
    QTest::keyClicks(edtInformationProgVer, QStringLiteral("xyz"));
    Press(Child<QPushButton>("btnInformationProgVerRd"));
    EXPECT_EQ(edtInformationProgVer->Text(), QStringLiteral("1.0"));
}

// Tabbing into either field leaves its text unselected: a key typed next edits the text there
// instead of replacing all of it.
TEST_F(InformationPage, TabbingIntoAFieldSelectsNothing) {
    // Both fields start with known text, so the typed key can be found inside it afterwards.
    instrument.SetText(0x0100, "1.0", 10);
    instrument.SetText(0x0B00, ToCp1251(QStringLiteral("Печь")).toStdString(), 10);
    OpenPage();
    form->activateWindow();
    // Focus and key events only reach a window that is active. Without this wait, the Tab checks
    // could fail for reasons that have nothing to do with the page.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Case {
        QWidget* from;
        Qt::Key key;
        QLineEdit* field;
        QString text;
    } cases[] = {
        {Child<QPushButton>("btnInformationDevNameWr"), Qt::Key_Backtab,
         Child<TEdit>("edtInformationDevName"), QStringLiteral("Печь")},
        {Child<QPushButton>("btnInformationProgVerRd"), Qt::Key_Tab,
         Child<TEdit>("edtInformationProgVer"), QStringLiteral("1.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        // The start button gets focus with a mouse reason, so the tab-driven focus change under
        // test happens only on the key press.
        c.from->setFocus(Qt::MouseFocusReason);
        // Focus may only settle after events are processed, so QTRY_COMPARE polls until it does.
        QTRY_COMPARE(QApplication::focusWidget(), c.from);
        // Backtab is sent with Shift held, as a real Shift+Tab would be.
        QTest::keyClick(c.from, c.key,
                        c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(QApplication::focusWidget(), c.field);
        EXPECT_FALSE(c.field->hasSelectedText()) << c.field->selectedText().toStdString();
        // If all the text had been selected, X would replace it and the length would become 1. A
        // length one longer that still contains the old text shows that the key was inserted.
        QTest::keyClick(c.field, Qt::Key_X);
        EXPECT_EQ(c.field->text().size(), c.text.size() + 1) << c.field->text().toStdString();
        EXPECT_TRUE(c.field->text().contains(c.text)) << c.field->text().toStdString();
    }
}

TEST_F(InformationPage, WritingANameAfterAReadSendsItPaddedWithZeros) {
    instrument.SetText(0x0B00, "AB", 10);
    OpenPage();
    // "AB12" is sent as swapped pairs followed by zeros. An empty field sends twenty zero bytes
    // and a different check value at the end.
    const std::pair<QString, std::string> cases[] = {
        {QStringLiteral("AB12"),
         "01 10 0B 00 00 0A 14 42 41 32 31 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 91 C9"},
        {QString(),
         "01 10 0B 00 00 0A 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 25 FF"},
    };
    auto* edtInformationDevName = Child<TEdit>("edtInformationDevName");
    for (const auto& [name, frame] : cases) {
        SCOPED_TRACE(frame);
        // Each write follows a read, as the test's name requires. Clearing the frames after the
        // read leaves only the write frame to compare.
        Press(Child<QPushButton>("btnInformationDevNameRd"));
        instrument.ClearFrames();
        edtInformationDevName->SetText(name);
        Press(Child<QPushButton>("btnInformationDevNameWr"));
        EXPECT_EQ(Frames(), std::vector<std::string>{frame});
        // A successful write leaves the field's text as typed, in the normal text colour, with no
        // error shown.
        EXPECT_EQ(edtInformationDevName->Text(), name);
        EXPECT_EQ(FontColor(edtInformationDevName), clWindowText());
        EXPECT_EQ(Errors(), "");
    }
}

TEST_F(InformationPage, ACyrillicNameTravelsInCodePage1251) {
    OpenPage();
    Child<TEdit>("edtInformationDevName")->SetText(QStringLiteral("Ёж"));
    Press(Child<QPushButton>("btnInformationDevNameWr"));
    EXPECT_EQ(instrument.Register(0x0B00), 0xE6A8);  // 'Ё' A8 in the low byte, 'ж' E6 high
    EXPECT_EQ(instrument.Register(0x0B01), 0x0000);
}

// A name read and written back unedited reaches the instrument as it came, byte for byte, for
// every byte but the zero that ends it; the version shows every byte it carries.
TEST_F(InformationPage, EveryByteOfANameGoesBackAsItCame) {
    OpenPage();
    // Every byte value except zero is tried. Zero is left out because it ends a name.
    for (int b = 1; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // Two names per byte: one that fills all 20 bytes, and a 3-byte one followed by a zero.
        // This covers both the unterminated case and the terminated case.
        for (const std::string& name : {std::string(20, c), std::string{c, 'x', c}}) {
            SCOPED_TRACE("byte " + std::to_string(b) + ", " + std::to_string(name.size()) +
                         " bytes");
            instrument.SetText(0x0B00, name, 10);
            // The version gets the same bytes, so the test also checks that it shows every byte it
            // carries.
            instrument.SetText(0x0100, name, 10);
            Press(Child<QPushButton>("btnInformationDevNameRd"));
            Press(Child<QPushButton>("btnInformationProgVerRd"));
            ASSERT_EQ(Errors(), "");
            EXPECT_EQ(ToCp1251(Child<TEdit>("edtInformationProgVer")->Text()).toStdString(), name);
            instrument.ClearFrames();
            // The name field is not edited, so this writes back exactly the text the read put
            // there.
            Press(Child<QPushButton>("btnInformationDevNameWr"));
            EXPECT_EQ(LastWrittenName(), OnTheLine(name));
            EXPECT_EQ(ToCp1251(Child<TEdit>("edtInformationDevName")->Text()).toStdString(), name);
        }
    }
}

TEST_F(InformationPage, ALongNameIsSentAsItsFirstTwentyAndShownWhole) {
    OpenPage();
    auto* edtInformationDevName = Child<TEdit>("edtInformationDevName");
    const QString name = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
    edtInformationDevName->SetText(name);
    Press(Child<QPushButton>("btnInformationDevNameWr"));
    // Only the first 20 characters go out, swapped pairwise as on the line, while the field keeps
    // all 25.
    EXPECT_EQ(LastWrittenName(), OnTheLine("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(edtInformationDevName->Text(), name);
    EXPECT_EQ(instrument.Text(0x0B00, 10), "ABCDEFGHIJKLMNOPQRST");

    // A read then replaces the field with what the instrument actually holds, which is the
    // 20-character cut.
    Press(Child<QPushButton>("btnInformationDevNameRd"));
    EXPECT_EQ(edtInformationDevName->Text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
}

TEST_F(InformationPage, ANameBeyondTheValueBufferIsCutInsideIt) {
    OpenPage();
    // At 300 characters the name exceeds the form's value buffer of ValueBufferSize bytes.
    const QString name(300, QLatin1Char('n'));
    auto* edtInformationDevName = Child<TEdit>("edtInformationDevName");
    edtInformationDevName->SetText(name);
    Press(Child<QPushButton>("btnInformationDevNameWr"));
    // The line still carries only the first 20 characters, whatever the buffer kept.
    EXPECT_EQ(LastWrittenName(), OnTheLine(std::string(20, 'n')));
    // The buffer holds the name's first 199 characters and their zero; that is what is shown.
    EXPECT_EQ(edtInformationDevName->Text(), QString(ValueBufferSize - 1, QLatin1Char('n')));
    // The buffer's last byte is its terminating zero, so nothing past it is read as part of the
    // name.
    EXPECT_EQ(ByteAt(form->GetValueBuffer(), ValueBufferSize - 1), 0);
}

TEST_F(InformationPage, AFailedReadMarksTheFieldUntilItsOwnReadSucceeds) {
    instrument.SetText(0x0B00, "Old", 10);
    OpenPage();
    // The stored name changes after the opening read, so a later successful read can be told apart
    // from the old text.
    instrument.SetText(0x0B00, "New", 10);
    // MisbehaveNext affects only the next exchange. The reads done on opening went through, and
    // only this name read goes unanswered.
    instrument.MisbehaveNext(Misbehave(sim::Misbehaviour::Kind::Silent));
    auto* btnInformationDevNameRd = Child<QPushButton>("btnInformationDevNameRd");
    Press(btnInformationDevNameRd);
    auto* edtInformationDevName = Child<TEdit>("edtInformationDevName");
    EXPECT_EQ(FontColor(edtInformationDevName), clRed());
    // A failed read leaves the old text in place and only marks the field red.
    EXPECT_EQ(edtInformationDevName->Text(), QStringLiteral("Old"));
    EXPECT_EQ(Errors(), kNoAnswer);

    Press(Child<QPushButton>(
        "btnInformationProgVerRd"));  // another parameter's success leaves the mark
    EXPECT_EQ(FontColor(edtInformationDevName), clRed());
    // The version read succeeds and clears the error label, but the red mark stays on the name
    // field.
    EXPECT_EQ(Errors(), "");

    // This name read succeeds because the silence was for one exchange only. Success here clears
    // the red mark and shows the new name.
    Press(btnInformationDevNameRd);
    EXPECT_EQ(FontColor(edtInformationDevName), clWindowText());
    EXPECT_EQ(edtInformationDevName->Text(), QStringLiteral("New"));
}

TEST_F(InformationPage, AFailedVersionReadThenAGoodNameReadLeavesOnlyTheMark) {
    // MisbehaveOn ties the silence to address 0x0100, so every version read fails while name reads
    // are answered.
    instrument.MisbehaveOn(0x0100, Misbehave(sim::Misbehaviour::Kind::Silent));
    OpenPage();
    EXPECT_EQ(FontColor(Child<TEdit>("edtInformationProgVer")), clRed());
    EXPECT_EQ(FontColor(Child<TEdit>("edtInformationDevName")), clWindowText());
    // The name read comes after the failed version read and clears the error label, leaving only
    // the red mark on the version field.
    EXPECT_EQ(Errors(), "");
}

TEST_F(InformationPage, AFailedWriteKeepsTheTypedNameInRed) {
    OpenPage();
    auto* edtInformationDevName = Child<TEdit>("edtInformationDevName");
    edtInformationDevName->SetText(QStringLiteral("Новое"));
    instrument.MisbehaveNext(Misbehave(sim::Misbehaviour::Kind::Silent));
    Press(Child<QPushButton>("btnInformationDevNameWr"));
    // A failed write leaves the typed text in place rather than restoring what was last read.
    EXPECT_EQ(edtInformationDevName->Text(), QStringLiteral("Новое"));
    EXPECT_EQ(FontColor(edtInformationDevName), clRed());
    EXPECT_EQ(Errors(), kNoAnswer);
}

TEST_F(InformationPage, WithTheLineStoppedTheButtonsChangeNothing) {
    // The name register is silent, so the name read on opening fails. This sets the error text and
    // marks the name field red before the line is stopped.
    instrument.MisbehaveOn(0x0B00, Misbehave(sim::Misbehaviour::Kind::Silent));
    OpenPage();
    ASSERT_EQ(Errors(), kNoAnswer);
    // After Stop, Behave makes the instrument willing to answer again. If frames still do not
    // appear, that is because the line is stopped, not because the instrument stays silent.
    Stop();
    instrument.Behave();
    instrument.ClearFrames();
    auto* edtInformationDevName = Child<TEdit>("edtInformationDevName");
    edtInformationDevName->SetText(QStringLiteral("имя"));
    for (QAbstractButton* button : {Child<QPushButton>("btnInformationProgVerRd"),
                                    Child<QPushButton>("btnInformationDevNameRd"),
                                    Child<QPushButton>("btnInformationDevNameWr")})
        Press(button);
    // With the line stopped, none of the three buttons sends a frame. The error text, the red mark
    // and the typed name all stay exactly as they were.
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), kNoAnswer);
    EXPECT_EQ(FontColor(edtInformationDevName), clRed());
    EXPECT_EQ(edtInformationDevName->Text(), QStringLiteral("имя"));
}

}  // namespace
