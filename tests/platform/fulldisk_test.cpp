// A full disk, a small file system of the test's own: tmpfs, and btrfs, where even overwriting
// a byte takes a new block.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/inifile.h"
#include "support/settings_files.h"

namespace {

using sim::AclOf;
using sim::AttributesOf;
using sim::Ran;
using sim::RunProgram;
using sim::StatOf;
using sim::SystemProgram;
using sim::UnprivilegedUser;

// A disk that is full, a small file system of its own: a save that needs more room than is left
// fails with the write error and leaves the file exactly as it was, whether it is rewritten in
// place (it has a second name) or replaced, also where it carries an ACL. On a copy-on-write
// file system (btrfs) even overwriting a byte takes a new block, so a file rewritten in place
// would be torn there: with a little room left, enough for a longer text's reservation but not
// for the rewrite, the file must still be whole. Once there is room again the save goes
// through, and the file keeps its ACL.
enum class Disk { Tmpfs, Btrfs };

struct FullDiskCase {
    const char* name;
    Disk disk;
    bool secondName;
    bool acl;        // the file gives another user write access by an ACL entry
    qsizetype size;  // of the file, the device number on its last line
    qsizetype room;  // left free on the disk once it is filled
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileFullDisk : public testing::TestWithParam<FullDiskCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting a small file system needs root";
        }
        // In a mount namespace of this test program's own, so that the mount goes with it
        // however it ends and no one else sees it; the mount command run below is in it too.
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownNamespace) {
            GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
        }
        disk_ = dir_.filePath(QStringLiteral("disk"));
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("disk")));
        if (GetParam().disk == Disk::Tmpfs) {
            if (::mount("tmpfs", QFile::encodeName(disk_).constData(), "tmpfs",
                        MS_NOSUID | MS_NODEV, "size=16k,mode=0700") != 0) {
                GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
            }
        } else {
            const QString mkfs = SystemProgram(QStringLiteral("mkfs.btrfs"));
            if (mkfs.isEmpty()) {
                GTEST_SKIP() << "no mkfs.btrfs (Debian package btrfs-progs)";
            }
            // The smallest btrfs mkfs.btrfs makes, in a sparse file on a loop device; the loop
            // device goes with the mount.
            const QString image = dir_.filePath(QStringLiteral("disk.img"));
            QFile file(image);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(114 * 1024 * 1024));
            file.close();
            const Ran made = RunProgram(mkfs, {QStringLiteral("-q"), QStringLiteral("-f"), image});
            if (!made.ok) {
                GTEST_SKIP() << "a btrfs cannot be made here: " << made.error;
            }
            const Ran mounted =
                RunProgram(SystemProgram(QStringLiteral("mount")),
                           {QStringLiteral("-t"), QStringLiteral("btrfs"), QStringLiteral("-o"),
                            QStringLiteral("loop,nosuid,nodev"), image, disk_});
            if (!mounted.ok) {
                GTEST_SKIP() << "a btrfs cannot be mounted here: " << mounted.error;
            }
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            ::umount2(QFile::encodeName(disk_).constData(), MNT_DETACH);
        }
    }

    // Commits what the disk holds: btrfs gives a removed file's blocks back only then.
    void Sync() {
        const int fd = ::open(QFile::encodeName(disk_).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::syncfs(fd), 0);
        ::close(fd);
    }

    // Fills the disk but for `room` bytes: a file of that size, in blocks of its own, is
    // written first and removed once the rest is full.
    void Fill(qsizetype room) {
        const QString spare = disk_ + QStringLiteral("/spare");
        if (room > 0) {
            QFile file(spare);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(QByteArray(room, 's')), room);
            file.close();
            Sync();
        }
        QFile filler(disk_ + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(65536, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        filler.close();
        if (room > 0) {
            ASSERT_TRUE(QFile::remove(spare));
        }
        Sync();
    }

    QTemporaryDir dir_;
    QString disk_;
    bool mounted_ = false;
};

TEST_P(IniFileFullDisk, ASaveThatFindsNoRoomLeavesTheFileAsItWas) {
    const FullDiskCase& c = GetParam();
    const QString path = disk_ + QStringLiteral("/tune.ini");
    // Whole pages of the file system exactly: a longer text needs a page more.
    const QByteArray tail = "[COMP]\nPortNumber=4\n[DEVS]\nDeviceNumber=7\n";
    const QByteArray text = "; " + QByteArray(c.size - 3 - tail.size(), '-') + '\n' + tail;
    ASSERT_EQ(text.size(), c.size);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    if (c.secondName) {
        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                         QFile::encodeName(disk_ + QStringLiteral("/shared.ini")).constData()),
                  0);
    }
    if (c.acl) {
        if (SystemProgram(QStringLiteral("setfacl")).isEmpty()) {
            GTEST_SKIP() << "setfacl/getfacl missing (Debian package acl)";
        }
        const QString entry = QStringLiteral("u:%1:rw").arg(UnprivilegedUser().uid);
        ASSERT_TRUE(RunProgram(QStringLiteral("setfacl"), {QStringLiteral("-m"), entry, path}).ok)
            << "the file system takes no ACL";
    }
    const std::string acl = AclOf(path);
    const auto attributes = AttributesOf(path);
    Fill(c.room);
    const QStringList files = QDir(disk_).entryList(QDir::Files | QDir::Hidden);

    TIniFile ini(path);
    try {
        ini.WriteInteger("COMP", "TimeOut", 0);
        ADD_FAILURE() << "written on a full disk";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == text) << "the file was torn";
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), 7);
    EXPECT_EQ(QDir(disk_).entryList(QDir::Files | QDir::Hidden), files) << "a file left behind";
    EXPECT_EQ(AclOf(path), acl);

    const ino_t before = StatOf(path).st_ino;
    ASSERT_TRUE(QFile::remove(disk_ + QStringLiteral("/filler")));
    Sync();
    ini.WriteInteger("COMP", "TimeOut", 0);
    EXPECT_EQ(ini.ReadInteger("COMP", "TimeOut", 9), 0);
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), 7);
    EXPECT_EQ(AclOf(path), acl);
    EXPECT_EQ(AttributesOf(path), attributes);
    EXPECT_EQ(StatOf(path).st_ino == before, c.secondName)
        << "a file with one name is replaced, one with two rewritten in place";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, IniFileFullDisk,
    testing::Values(FullDiskCase{"RewrittenInPlace", Disk::Tmpfs, true, false, 4096, 0},
                    FullDiskCase{"Replaced", Disk::Tmpfs, false, false, 4096, 0},
                    FullDiskCase{"ReplacedWithItsAcl", Disk::Tmpfs, false, true, 4096, 0},
                    FullDiskCase{"ReplacedOnBtrfs", Disk::Btrfs, false, false, 65536, 16384},
                    FullDiskCase{"ReplacedWithItsAclOnBtrfs", Disk::Btrfs, false, true, 65536,
                                 16384}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
