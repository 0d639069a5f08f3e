// What the settings file's tests share: another user to save as, the settings tool started as
// that user, and what a file is besides its text (its mode, ACL and extended attributes).
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sim {

inline struct stat StatOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// A user other than root, whose permissions count: a spare one (nobody) when the tests run as
// root, else the user running them.
struct User {
    uid_t uid;
    gid_t gid;
    bool other;  // not the user running the tests
};

inline User UnprivilegedUser() {
    if (::geteuid() != 0) {
        return {::geteuid(), ::getegid(), false};
    }
    if (const passwd* nobody = ::getpwnam("nobody")) {
        return {nobody->pw_uid, nobody->pw_gid, true};
    }
    return {65534, 65534, true};
}

inline User Self() {
    return {::geteuid(), ::getegid(), false};
}

// A program found where the system keeps it, also where PATH leaves out the sbin folders.
inline QString SystemProgram(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(
                                 name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                           : found;
}

// A program run to its end: whether it ended well, and what it said.
struct Ran {
    bool ok = false;
    std::string output;
    std::string error;
};

inline Ran RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    Ran ran;
    ran.ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
             process.exitCode() == 0;
    ran.output = process.readAllStandardOutput().toStdString();
    ran.error = program.toStdString() + ": " + process.readAllStandardError().toStdString() +
                process.errorString().toStdString();
    return ran;
}

// The file's ACL as getfacl tells it, numeric, so that a lost entry shows in the failure.
inline std::string AclOf(const QString& path) {
    const Ran getfacl = RunProgram(QStringLiteral("getfacl"), {QStringLiteral("-n"), path});
    return getfacl.ok ? getfacl.output : "<getfacl failed>";
}

// Every extended attribute of the file, name to value, as getfattr -d -m - tells them: the ACL,
// a security label, a user's own attributes.
inline std::map<std::string, std::string> AttributesOf(const QString& path) {
    std::map<std::string, std::string> attributes;
    const QByteArray file = QFile::encodeName(path);
    char names[4096];
    const ssize_t length = ::llistxattr(file.constData(), names, sizeof names);
    for (ssize_t at = 0; at < length;) {
        const std::string name(names + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        char value[4096];
        const ssize_t size = ::lgetxattr(file.constData(), name.c_str(), value, sizeof value);
        attributes[name] = size < 0 ? "<unreadable>" : std::string(value, size);
    }
    return attributes;
}

// The settings file in a folder of its own, bin/ below a top folder only root writes, written
// or read by the settings tool run as an unprivileged user, as a shared install (the
// program's folder owned by root) is used.
class IniFileAsUserTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(top_.isValid());
        // The other user must reach the tool and the settings folder.
        ASSERT_EQ(::chmod(QFile::encodeName(top_.path()).constData(), 0755), 0);
        tool_ = top_.filePath(QStringLiteral("inifile_tool"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TUNE_INIFILE_TOOL), tool_));
        ASSERT_EQ(::chmod(QFile::encodeName(tool_).constData(), 0755), 0);
        folder_ = top_.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir(top_.path()).mkdir(QStringLiteral("bin")));
    }
    void TearDown() override {
        // A folder its owner may not write cannot be emptied.
        ::chmod(QFile::encodeName(folder_).constData(), 0755);
    }

    QString Path() const { return folder_ + QStringLiteral("/tune.ini"); }

    void Put(const QByteArray& content, mode_t mode) {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), mode), 0);
    }
    std::string Get() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    struct Outcome {
        int exitCode = -1;
        std::string output;
        std::string error;
    };
    // Starts the tool as the user.
    void StartTool(QProcess& process, const User& user, const QStringList& arguments) const {
        if (user.other) {
            process.setChildProcessModifier([uid = user.uid, gid = user.gid] {
                if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                    ::setresuid(uid, uid, uid) != 0) {
                    ::_exit(127);
                }
            });
        }
        process.start(tool_, arguments);
    }
    static Outcome Finish(QProcess& process) {
        Outcome outcome;
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "the tool did not run to its end: "
                          << process.errorString().toStdString();
            return outcome;
        }
        outcome.exitCode = process.exitCode();
        outcome.output = process.readAllStandardOutput().trimmed().toStdString();
        outcome.error = process.readAllStandardError().toStdString();
        return outcome;
    }
    // Writes "COMP" "PortNumber" = value as the user.
    Outcome WriteAs(const User& user, int value, const QString& path = {}) {
        QProcess process;
        StartTool(process, user,
                  {path.isEmpty() ? Path() : path, QStringLiteral("COMP"),
                   QStringLiteral("PortNumber"), QString::number(value)});
        return Finish(process);
    }
    // Reads "COMP" "PortNumber" as the user, with the default 1.
    Outcome ReadAs(const User& user, const QString& path = {}) {
        QProcess process;
        StartTool(process, user,
                  {QStringLiteral("--read"), path.isEmpty() ? Path() : path, QStringLiteral("COMP"),
                   QStringLiteral("PortNumber"), QStringLiteral("1")});
        return Finish(process);
    }

    QTemporaryDir top_;
    QString tool_;
    QString folder_;
};

}  // namespace sim
