// Exclusive use of the port across programs: while a program holds the port through TCommPort,
// programs that lock it are kept out; once that program is gone, however it ended, the port is
// free again. The holding program is this test binary itself, started again with --hold-port.
//
// Tests may run as root, whom TIOCEXCL does not keep out, so the mark is read with TIOCGEXCL
// instead of being inferred from a refused open.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link_fixture.h"
#include "serial/commport.h"

namespace {

// The holding program: opens the port, says 'o' (or 'f') on its standard output and waits for
// a command on its standard input. 'c' closes the port, says 'd' and ends; anything else, or
// the input closing, ends the program with the port still open, as a program does that loses its
// display (Qt ends it through exit()).
int HoldPort(const char* portName) {
    TCommPort port;
    const bool open = port.Open(portName);
    const char said = open ? 'o' : 'f';
    if (::write(1, &said, 1) != 1 || !open)
        return 1;
    char command = 0;
    if (::read(0, &command, 1) == 1 && command == 'c') {
        port.Close();
        const char done = 'd';
        return ::write(1, &done, 1) == 1 ? 0 : 1;
    }
    std::exit(1);
}

// True when a program that locks the port is kept out: its open refused by TIOCEXCL (unless it is
// root), or its flock refused.
bool KeptOut(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// Waits on a condition as QTRY_VERIFY does: checked again every millisecond until the deadline.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string Comm(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

// Every process but this one, as /proc lists them.
std::vector<pid_t> OtherProcesses() {
    std::vector<pid_t> pids;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return pids;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && pid > 0 && pid != ::getpid())
            pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return pids;
}

// As killall does: every process of that name but the one asking.
void SignalEveryProcessNamed(const std::string& name, int signal) {
    for (const pid_t pid : OtherProcesses()) {
        if (Comm(pid) == name)
            ::kill(pid, signal);
    }
}

pid_t ParentOf(pid_t pid) {
    // "pid (comm) state ppid ...", and comm may hold spaces and parentheses.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    char state = 0;
    int parent = -1;
    return std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : -1;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const pid_t pid : OtherProcesses()) {
        if (ParentOf(pid) == parent)
            children.push_back(pid);
    }
    return children;
}

// The holding program, in a process group of its own as a job started from a shell is.
class Holder {
public:
    Holder() {
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        EXPECT_GT(n, 0);
        exe[n > 0 ? n : 0] = '\0';
        // By its real path, so that it carries this binary's name as killall sees it.
        const std::string path = exe;
        char hold[] = "--hold-port";
        char port[] = "COM1";
        char* const argv[] = {const_cast<char*>(path.c_str()), hold, port, nullptr};
        int commands[2];
        int answers[2];
        EXPECT_EQ(::pipe2(commands, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(answers, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls until exec: the test runs threads.
            ::setpgid(0, 0);
            ::dup2(commands[0], 0);
            ::dup2(answers[1], 1);
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        EXPECT_GT(pid_, 0);
        ::close(commands[0]);
        ::close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
    }
    ~Holder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
        ::close(commands_);
        ::close(answers_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    pid_t Pid() const { return pid_; }
    void Send(char command) { EXPECT_EQ(::write(commands_, &command, 1), 1); }
    char Answer() {
        char answer = 0;
        return ::read(answers_, &answer, 1) == 1 ? answer : 0;
    }
    // Waits for the program's end.
    void Reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

enum class End { Signal, GroupSignal, SignalByName, Exit, Close, CloseAfterGuardianKilled };

struct Ending {
    const char* name;
    End end;
    int signal;
};

const Ending Endings[] = {
    {"KilledWithSigkill", End::Signal, SIGKILL},
    {"TerminatedWithSigterm", End::Signal, SIGTERM},
    {"InterruptedFromItsTerminal", End::GroupSignal, SIGINT},  // Ctrl+C reaches the whole job
    {"ItsJobKilledWithSigkill", End::GroupSignal, SIGKILL},    // kill -9 %1
    {"KilledByNameWithSigkill", End::SignalByName, SIGKILL},   // killall -9
    {"ExitsWithThePortOpen", End::Exit, 0},
    {"ClosesThePort", End::Close, 0},
    {"ClosesThePortAfterItsGuardianWasKilled", End::CloseAfterGuardianKilled, SIGKILL},
};

class ExclusiveUse : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override { ports.Link(1, instrument.SlavePath()); }

    bool Free() const {
        return instrument.Exclusive() == false && !KeptOut(instrument.SlavePath());
    }

    sim::PortFolder ports;
    sim::SimulatedInstrument instrument{1};
};

TEST_P(ExclusiveUse, KeepsLockingProgramsOutWhileHeldAndEndsWithTheProgram) {
    const Ending& c = GetParam();
    ASSERT_EQ(instrument.Exclusive(), false);
    Holder holder;
    ASSERT_EQ(holder.Answer(), 'o');

    EXPECT_EQ(instrument.Exclusive(), true);
    EXPECT_TRUE(KeptOut(instrument.SlavePath()));
    TCommPort other;
    EXPECT_FALSE(other.Open("COM1"));

    switch (c.end) {
        case End::Signal:
            ASSERT_EQ(::kill(holder.Pid(), c.signal), 0);
            break;
        case End::GroupSignal:
            ASSERT_EQ(::kill(-holder.Pid(), c.signal), 0);
            break;
        case End::SignalByName:
            SignalEveryProcessNamed(Comm(holder.Pid()), c.signal);
            break;
        case End::Exit:
            holder.Send('x');
            break;
        case End::CloseAfterGuardianKilled: {
            const std::vector<pid_t> children = ChildrenOf(holder.Pid());
            ASSERT_EQ(children.size(), 1u);
            ASSERT_EQ(::kill(children[0], c.signal), 0);
            [[fallthrough]];
        }
        case End::Close:
            holder.Send('c');
            // The close has returned: the port is free at once, not some time later.
            ASSERT_EQ(holder.Answer(), 'd');
            EXPECT_TRUE(Free());
            break;
    }
    holder.Reap();
    EXPECT_TRUE(WaitUntil([&] { return Free(); }, 5s))
        << "exclusive " << instrument.Exclusive().value_or(-1);

    CAdapter link;
    ASSERT_TRUE(OpenOnCom1(link));
    std::uint16_t word = 0;
    EXPECT_EQ(link.ReadRegisters(1, 0x0800, 1, &word), 0);
    EXPECT_EQ(instrument.Exclusive(), true);
    link.ClosePort();
    EXPECT_TRUE(Free());
}

INSTANTIATE_TEST_SUITE_P(Program, ExclusiveUse, ::testing::ValuesIn(Endings),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that opened the port without locking it (cat, a plain serial library) is not
// noticed: the link opens beside it.
TEST(PlainOpen, ByAnotherProgramBeforehandDoesNotKeepTheLinkOut) {
    sim::PortFolder ports;
    sim::SimulatedInstrument instrument{1};
    ports.Link(1, instrument.SlavePath());
    const int plain = ::open(instrument.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    CAdapter link;
    ASSERT_TRUE(OpenOnCom1(link));
    EXPECT_EQ(instrument.Exclusive(), true);
    EXPECT_TRUE(KeptOut(instrument.SlavePath()));
    link.ClosePort();
    ::close(plain);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-port") == 0)
        return HoldPort(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
