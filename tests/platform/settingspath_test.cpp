// The way to the settings file, from one table of trees of folders, files and links: every link
// on the way (the file's own, a folder's, one inside a link's target) is followed only where it
// belongs to the user saving, to root, or to the owner of the folder holding it, at most 40 of
// them, and only a regular file is a settings file. A save through a refused way fails and
// writes nothing anywhere; a read through it gives the default at once.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/settings_files.h"

namespace {

using sim::IniFileAsUserTest;
using sim::UnprivilegedUser;
using sim::User;

enum class Kind { Folder, File, Link, Fifo };
// The user running the tests (root, where the cases with another user run), or another one.
enum class Owner { Self, Other };

// One entry of the tree below the test's top folder, made in the order listed. A link's target
// that starts with "@/" is taken from the top folder; a file holds PortNumber=7.
struct Entry {
    Kind kind;
    std::string path;
    Owner owner = Owner::Self;
    mode_t mode = 0755;
    std::string target = {};
};

Entry Folder(std::string path, Owner owner = Owner::Self, mode_t mode = 0755) {
    return {Kind::Folder, std::move(path), owner, mode};
}
Entry File(std::string path, mode_t mode = 0644) {
    return {Kind::File, std::move(path), Owner::Self, mode};
}
Entry Link(std::string path, std::string target, Owner owner = Owner::Self) {
    return {Kind::Link, std::move(path), owner, 0, std::move(target)};
}
Entry Fifo(std::string path) {
    return {Kind::Fifo, std::move(path), Owner::Self, 0644};
}

// A chain of `links` links from bin/tune.ini to the file l/<links>: bin/tune.ini -> ../l/1,
// l/1 -> 2, and so on.
std::vector<Entry> Chain(int links) {
    std::vector<Entry> entries{Folder("l"), Link("bin/tune.ini", "../l/1")};
    for (int hop = 1; hop < links; ++hop) {
        entries.push_back(Link("l/" + std::to_string(hop), std::to_string(hop + 1)));
    }
    entries.push_back(File("l/" + std::to_string(links)));
    return entries;
}

struct PathCase {
    const char* name;
    std::vector<Entry> tree;
    Owner saver;
    std::string lands;  // the file the save writes, below the top folder; empty where refused
    std::string settings = "bin/tune.ini";
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

// What the tree below a folder holds, entry by entry: a file's text, a link's target, a FIFO
// as such (never opened). The settings tool beside it is left out.
std::map<std::string, std::string> TreeOf(const std::string& top) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        const std::string path = entry.path().lexically_relative(top).string();
        if (path == "inifile_tool") {
            continue;
        }
        if (entry.is_symlink()) {
            tree[path] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_fifo()) {
            tree[path] = "<fifo>";
        } else if (entry.is_directory()) {
            tree[path] = "<folder>";
        } else {
            std::ifstream file(entry.path());
            tree[path] = std::string(std::istreambuf_iterator<char>(file), {});
        }
    }
    return tree;
}

std::string Show(const std::map<std::string, std::string>& tree) {
    std::ostringstream text;
    for (const auto& [path, what] : tree) {
        text << "  " << path << ": " << what << '\n';
    }
    return text.str();
}

class IniFilePathCases : public IniFileAsUserTest, public testing::WithParamInterface<PathCase> {
protected:
    void Make(const Entry& entry, const User& other) {
        const std::string top = QFile::encodeName(top_.path()).toStdString();
        const std::string path = top + "/" + entry.path;
        const uid_t uid = entry.owner == Owner::Other ? other.uid : ::geteuid();
        const gid_t gid = entry.owner == Owner::Other ? other.gid : ::getegid();
        switch (entry.kind) {
            case Kind::Folder:
                if (::mkdir(path.c_str(), 0700) != 0) {
                    ASSERT_EQ(errno, EEXIST) << path;
                }
                ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
                ASSERT_EQ(::chmod(path.c_str(), entry.mode), 0) << path;
                break;
            case Kind::File: {
                std::ofstream(path) << "[COMP]\nPortNumber=7\n";
                ASSERT_EQ(::chmod(path.c_str(), entry.mode), 0) << path;
                break;
            }
            case Kind::Link: {
                const std::string target =
                    entry.target.rfind("@/", 0) == 0 ? top + entry.target.substr(1) : entry.target;
                ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
                ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
                break;
            }
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), entry.mode), 0) << path;
                break;
        }
    }
};

TEST_P(IniFilePathCases, ALinkIsFollowedOnlyWhereItIsTheUsersRootsOrTheFolderOwners) {
    const PathCase& c = GetParam();
    const User other = UnprivilegedUser();
    bool othersInvolved = c.saver == Owner::Other;
    for (const Entry& entry : c.tree) {
        othersInvolved = othersInvolved || entry.owner == Owner::Other;
    }
    if (othersInvolved && !other.other) {
        GTEST_SKIP() << "a link, a folder or a save of another user: needs root";
    }
    for (const Entry& entry : c.tree) {
        ASSERT_NO_FATAL_FAILURE(Make(entry, other));
    }
    const std::string top = QFile::encodeName(top_.path()).toStdString();
    const QString settings = top_.filePath(QString::fromStdString(c.settings));
    std::map<std::string, std::string> expected = TreeOf(top);
    if (!c.lands.empty()) {
        expected[c.lands] = "[COMP]\nPortNumber=5\n";
    }
    const User saver = c.saver == Owner::Other ? other : sim::Self();

    const Outcome saved = WriteAs(saver, 5, settings);
    const Outcome read = ReadAs(saver, settings);

    if (c.lands.empty()) {
        EXPECT_EQ(saved.exitCode, 1);
        EXPECT_EQ(saved.error, "Unable to write to " + settings.toStdString());
        EXPECT_EQ(read.output, "1") << "read through the refused way";
    } else {
        EXPECT_EQ(saved.exitCode, 0) << saved.error;
        EXPECT_EQ(read.output, "5");
    }
    EXPECT_EQ(read.exitCode, 0) << read.error;
    const std::map<std::string, std::string> after = TreeOf(top);
    EXPECT_EQ(after, expected) << "the tree is now:\n" << Show(after);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, IniFilePathCases,
    testing::Values(
        // bin/ a folder of root's that everyone writes, and another user's link in it to
        // root's own file.
        PathCase{"PlantedByAnotherUser",
                 {Folder("bin", Owner::Self, 0777), File("target.ini", 0600),
                  Link("bin/tune.ini", "@/target.ini", Owner::Other)},
                 Owner::Self,
                 ""},
        // The same to a file that does not exist: nothing is made there.
        PathCase{
            "PlantedAndDangling",
            {Folder("bin", Owner::Self, 0777), Link("bin/tune.ini", "@/target.ini", Owner::Other)},
            Owner::Self,
            ""},
        PathCase{"TheUsersOwn",
                 {Folder("bin", Owner::Self, 0777), File("target.ini", 0666),
                  Link("bin/tune.ini", "@/target.ini", Owner::Other)},
                 Owner::Other,
                 "target.ini"},
        PathCase{"TheFolderOwnersForAnotherUser",
                 {Folder("bin", Owner::Self, 0777), File("target.ini", 0666),
                  Link("bin/tune.ini", "@/target.ini")},
                 Owner::Other,
                 "target.ini"},
        // A run with sudo in the user's own folder, through the user's link.
        PathCase{"TheFolderOwnersForRoot",
                 {Folder("bin", Owner::Other, 0777), File("target.ini", 0600),
                  Link("bin/tune.ini", "@/target.ini", Owner::Other)},
                 Owner::Self,
                 "target.ini"},
        PathCase{
            "TheFolderOwnersToAFileNotYetMade",
            {Folder("bin", Owner::Other, 0777), Link("bin/tune.ini", "@/target.ini", Owner::Other)},
            Owner::Self,
            "target.ini"},
        // An administrator linked the file of a user's own folder to a shared one: only root
        // can make a link that is root's.
        PathCase{"RootsLinkInAUsersFolder",
                 {Folder("bin", Owner::Other), Folder("srv"), File("srv/tune.ini", 0666),
                  Link("bin/tune.ini", "../srv/tune.ini")},
                 Owner::Other,
                 "srv/tune.ini"},
        // Root's own link leads through pub/, which everyone writes, where another user has
        // put a link to a folder only root may write in the way.
        PathCase{"AFolderLinkPlantedOnTheWay",
                 {Folder("pub", Owner::Self, 0777), Folder("secret", Owner::Self, 0700),
                  Link("pub/sub", "@/secret", Owner::Other),
                  Link("bin/tune.ini", "../pub/sub/tune.ini")},
                 Owner::Self,
                 ""},
        // A folder of the program's own path swapped for another user's link.
        PathCase{"AFolderOfTheProgramsPathSwappedForALink",
                 {Folder("pub", Owner::Self, 0777), Folder("secret", Owner::Self, 0700),
                  File("secret/tune.ini", 0600), Link("pub/app", "@/secret", Owner::Other)},
                 Owner::Self,
                 "",
                 "pub/app/tune.ini"},
        // Relative targets and ".." are taken from the folder held: a/ leads to c/d/, whose
        // one.ini names ../two.ini, that is c/two.ini.
        PathCase{"ARelativeChainOfTwoThroughAFolderLink",
                 {Folder("c"), Folder("c/d"), File("c/two.ini"), Link("a", "c/d"),
                  Link("c/d/one.ini", "../two.ini"), Link("bin/tune.ini", "../a/one.ini")},
                 Owner::Self,
                 "c/two.ini"},
        // As many links as the kernel follows on one path, and one more.
        PathCase{"FortyLinks", Chain(40), Owner::Self, "l/40"},
        PathCase{"FortyOneLinks", Chain(41), Owner::Self, ""},
        PathCase{"ALoop",
                 {Link("bin/tune.ini", "loop.ini"), Link("bin/loop.ini", "tune.ini")},
                 Owner::Self,
                 ""},
        // A FIFO would hold the read's open until a writer came.
        PathCase{"AFifo", {Fifo("bin/tune.ini")}, Owner::Self, ""},
        PathCase{"AFolder", {Folder("bin/tune.ini")}, Owner::Self, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
