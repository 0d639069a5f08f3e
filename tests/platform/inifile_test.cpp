#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace {

class IniFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path(const QString& name = QStringLiteral("tune.ini")) const {
        return dir_.filePath(name);
    }
    void Put(const QByteArray& content, const QString& name = QStringLiteral("tune.ini")) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // As std::string, so that a failure shows the file's text.
    std::string Get(const QString& name = QStringLiteral("tune.ini")) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    QTemporaryDir dir_;
};

TEST_F(IniFileTest, MissingFileGivesTheDefault) {
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 1), 1);
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", -7), -7);
    EXPECT_FALSE(QFileInfo::exists(Path())) << "reading creates nothing";
}

TEST_F(IniFileTest, ReadsValuesCaseInsensitively) {
    Put("; settings\n"
        "[comp]\n"
        "portnumber=5\n"
        "  SpeedNumber = 7  \n"
        "Parity=$2\n"
        "StopBits=0x1\n"
        "TimeOut=abc\n"
        "Empty=\n"
        "[DEVS]\r\n"
        "DeviceNumber=-1\r\n");
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 1), 5);
    EXPECT_EQ(ini.ReadInteger("Comp", "SPEEDNUMBER", 3), 7);
    EXPECT_EQ(ini.ReadInteger("COMP", "Parity", 0), 2);
    EXPECT_EQ(ini.ReadInteger("COMP", "StopBits", 0), 1);
    EXPECT_EQ(ini.ReadInteger("COMP", "TimeOut", 9), 9) << "no integer";
    EXPECT_EQ(ini.ReadInteger("COMP", "Empty", 9), 9);
    EXPECT_EQ(ini.ReadInteger("COMP", "DeviceNumber", 4), 4) << "the key lives in another section";
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), -1);
    EXPECT_EQ(ini.ReadInteger("NONE", "PortNumber", 1), 1);
}

// Windows hands a value back without one matching pair of quotes around it; anything else is
// the value as it stands.
TEST_F(IniFileTest, ValuesInMatchingQuotesReadWithoutThem) {
    Put("[COMP]\n"
        "PortNumber=\"2\"\n"
        "SpeedNumber = '5' \n"
        "Parity=\"$1\"\n"
        "StopBits=\"1'\n"
        "TimeOut=\"\n"
        "Empty=\"\"\n"
        "Inner=\" 4\"\n"
        "Twice=\"\"6\"\"\n");
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 1), 2);
    EXPECT_EQ(ini.ReadInteger("COMP", "SpeedNumber", 3), 5);
    EXPECT_EQ(ini.ReadInteger("COMP", "Parity", 0), 1);
    EXPECT_EQ(ini.ReadInteger("COMP", "StopBits", 9), 9) << "quotes that do not match";
    EXPECT_EQ(ini.ReadInteger("COMP", "TimeOut", 9), 9) << "a lone quote";
    EXPECT_EQ(ini.ReadInteger("COMP", "Empty", 9), 9);
    EXPECT_EQ(ini.ReadInteger("COMP", "Inner", 9), 4) << "leading spaces inside, as StrToIntDef";
    EXPECT_EQ(ini.ReadInteger("COMP", "Twice", 9), 9) << "one pair only";
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyWin) {
    Put("[A]\nk=1\nk=2\n[B]\nk=3\n[a]\nk=4\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
    ini.WriteInteger("a", "K", 9);
    EXPECT_EQ(Get(), "[A]\nk=9\nk=2\n[B]\nk=3\n[a]\nk=4\n");
}

TEST_F(IniFileTest, FileMadeFromNothingHoldsTheKeysInTheOrderWritten) {
    TIniFile ini(Path());
    ini.WriteInteger("COMP", "PortNumber", 1);
    ini.WriteInteger("COMP", "SpeedNumber", 3);
    ini.WriteInteger("COMP", "Parity", 0);
    ini.WriteInteger("COMP", "StopBits", 0);
    ini.WriteInteger("COMP", "TimeOut", 0);
    ini.WriteInteger("DEVS", "DeviceNumber", 255);
    EXPECT_EQ(Get(),
              "[COMP]\nPortNumber=1\nSpeedNumber=3\nParity=0\nStopBits=0\nTimeOut=0\n"
              "[DEVS]\nDeviceNumber=255\n");
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), 255);
}

TEST_F(IniFileTest, WriteReplacesTheValueAndKeepsEveryOtherLine) {
    Put("; kept comment\r\n"
        "[Other]\r\n"
        "Name=Прибор\r\n"
        "\r\n"
        "[COMP]\r\n"
        "  portnumber = 7\r\n"
        "Junk line\r\n"
        "\r\n"
        "[DEVS]\r\n"
        "DeviceNumber=3");  // no newline at the end
    TIniFile ini(Path());
    ini.WriteInteger("COMP", "PortNumber", 2);
    ini.WriteInteger("COMP", "TimeOut", 0);        // a new key goes behind the section's last line
    ini.WriteInteger("DEVS", "DeviceNumber", 12);  // the last line, still without a newline
    EXPECT_EQ(Get(),
              "; kept comment\r\n"
              "[Other]\r\n"
              "Name=Прибор\r\n"
              "\r\n"
              "[COMP]\r\n"
              "  portnumber =2\r\n"
              "Junk line\r\n"
              "TimeOut=0\r\n"
              "\r\n"
              "[DEVS]\r\n"
              "DeviceNumber=12");
    ini.WriteInteger("NEW", "Key", 4294967295LL);
    EXPECT_TRUE(Get().ends_with("\r\nDeviceNumber=12\r\n[NEW]\r\nKey=4294967295\r\n")) << Get();
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 0), 2);
}

TEST_F(IniFileTest, WriteLeavesNoTemporaryFileAndKeepsPermissions) {
    Put("[COMP]\nPortNumber=1\n");
    QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    TIniFile ini(Path());
    ini.WriteInteger("COMP", "PortNumber", 4);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tune.ini"});
    const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(Path()) & modeBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(IniFileTest, WriteThroughASymbolicLinkUpdatesTheTarget) {
    Put("[COMP]\nPortNumber=1\n", "real.ini");
    ASSERT_TRUE(QFile::link(Path("real.ini"), Path()));
    TIniFile(Path()).WriteInteger("COMP", "PortNumber", 6);
    EXPECT_TRUE(QFileInfo(Path()).isSymLink());
    EXPECT_EQ(Get("real.ini"), "[COMP]\nPortNumber=6\n");
}

TEST_F(IniFileTest, UnwritablePlaceRaisesTheIniFileError) {
    // A folder that is a regular file: refused for every user, root included.
    Put("not a folder", "file");
    const QString path = Path("file") + "/tune.ini";
    TIniFile ini(path);
    try {
        ini.WriteInteger("COMP", "PortNumber", 1);
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path);
    }
    // A folder that does not exist.
    const QString missing = Path("missing") + "/tune.ini";
    EXPECT_THROW(TIniFile(missing).WriteInteger("COMP", "PortNumber", 1), EIniFileException);
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

TEST_F(IniFileTest, ReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes read-only files";
    }
    Put("[COMP]\nPortNumber=1\n");
    QFile::setPermissions(Path(), QFile::ReadOwner | QFile::ReadUser);
    TIniFile ini(Path());
    EXPECT_THROW(ini.WriteInteger("COMP", "PortNumber", 2), EIniFileException);
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=1\n");
}

}  // namespace
