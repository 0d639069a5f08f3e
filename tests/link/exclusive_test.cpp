// Exclusive use of the port across programs: while a program holds the port through TCommPort,
// programs that lock it are kept out; once that program is gone, however it ended, the port is
// free again. The holding program is this test binary itself (see support/port_holder.h).
//
// Tests may run as root, whom TIOCEXCL does not keep out, so the mark is read with TIOCGEXCL
// instead of being inferred from a refused open.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link_fixture.h"
#include "serial/commport.h"
#include "support/port_holder.h"
#include "support/processes.h"

namespace {

using sim::ChildrenOf;
using sim::Comm;
using sim::Holder;
using sim::OtherProcesses;
using sim::Refusal;
using sim::RefusalNames;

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

// As a kill by name does: every process of that name but the one asking. Only ever given a name
// this test made unique.
void SignalEveryProcessNamed(const std::string& name, int signal) {
    for (const pid_t pid : OtherProcesses()) {
        if (Comm(pid) == name)
            ::kill(pid, signal);
    }
}

enum class End {
    Signal,
    GroupSignal,
    SignalByName,
    Exit,
    Close,
    CloseAfterGuardianSignalled,
    SignalAfterGuardianKilled,
};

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
    {"KilledByNameWithSigkill", End::SignalByName, SIGKILL},   // a kill -9 by name
    {"ExitsWithThePortOpen", End::Exit, 0},
    {"ClosesThePort", End::Close, 0},
    {"ClosesThePortAfterItsGuardianWasKilled", End::CloseAfterGuardianSignalled, SIGKILL},
    // The guardian stopped (kill -STOP, a debugger): the close must not wait for it.
    {"ClosesThePortWhileItsGuardianIsStopped", End::CloseAfterGuardianSignalled, SIGSTOP},
    {"KilledWithSigkillAfterItsGuardianWas", End::SignalAfterGuardianKilled, SIGKILL},
};

// The instrument on COM1, for a holding program and then the link.
class InstrumentOnCom1 {
protected:
    InstrumentOnCom1() { ports.Link(1, instrument.SlavePath()); }

    bool Free() const {
        return instrument.Exclusive() == false && !KeptOut(instrument.SlavePath());
    }
    // Once the holding program has ended the port is free, soon, and the link opens it, marks it
    // and talks over it; its close frees it again.
    void ExpectTheLinkToTakeThePortOnceEnded(Holder& holder,
                                             std::chrono::milliseconds within = 5s) {
        holder.Reap();
        EXPECT_TRUE(WaitUntil([&] { return Free(); }, within))
            << "exclusive " << instrument.Exclusive().value_or(-1);
        CAdapter link;
        ASSERT_TRUE(OpenOnCom1(link));
        std::uint16_t word = 0;
        EXPECT_EQ(link.ReadRegisters(1, 0x0800, 1, &word), 0);
        EXPECT_EQ(instrument.Exclusive(), true);
        link.ClosePort();
        EXPECT_TRUE(Free());
    }

    sim::PortFolder ports;
    sim::SimulatedInstrument instrument{1};
};

class ExclusiveUse : public ::testing::TestWithParam<Ending>, protected InstrumentOnCom1 {};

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
            ASSERT_EQ(Comm(holder.Pid()), holder.Name());
            SignalEveryProcessNamed(holder.Name(), c.signal);
            break;
        case End::Exit:
            holder.Send('x');
            break;
        case End::CloseAfterGuardianSignalled: {
            const std::vector<pid_t> children = ChildrenOf(holder.Pid());
            ASSERT_EQ(children.size(), 1u);
            ASSERT_EQ(::kill(children[0], c.signal), 0);
            if (c.signal == SIGKILL) {
                ASSERT_EQ(holder.Answer(), 'g') << "the guardian's end went unnoticed";
            }
            [[fallthrough]];
        }
        case End::Close: {
            const auto asked = std::chrono::steady_clock::now();
            holder.Send('c');
            // The close has returned: the port is free at once, not some time later.
            ASSERT_EQ(holder.Answer(), 'd');
            EXPECT_LT(std::chrono::steady_clock::now() - asked,
                      std::chrono::milliseconds(TExclusiveGuard::StopWithinMs) + 3s);
            EXPECT_TRUE(Free());
            EXPECT_EQ(ChildrenOf(holder.Pid()), std::vector<pid_t>{}) << "a guardian left behind";
            break;
        }
        case End::SignalAfterGuardianKilled: {
            const std::vector<pid_t> children = ChildrenOf(holder.Pid());
            ASSERT_EQ(children.size(), 1u);
            ASSERT_EQ(::kill(children[0], SIGKILL), 0);
            // Nothing would clear the mark once the program has gone too: it is noticed and the
            // mark cleared while the port stays locked. The guardian may not be reapable yet
            // when its end is heard; it is reaped by the close or goes with the program.
            ASSERT_EQ(holder.Answer(), 'g') << "the guardian's end went unnoticed";
            EXPECT_EQ(instrument.Exclusive(), false);
            EXPECT_TRUE(KeptOut(instrument.SlavePath()));
            ASSERT_EQ(::kill(holder.Pid(), c.signal), 0);
            ExpectTheLinkToTakeThePortOnceEnded(holder, 2s);
            return;
        }
    }
    ExpectTheLinkToTakeThePortOnceEnded(holder);
}

INSTANTIATE_TEST_SUITE_P(Program, ExclusiveUse, ::testing::ValuesIn(Endings),
                         [](const auto& info) { return std::string(info.param.name); });

// A process this test traces and so keeps from its parent once it has ended: until the tracer
// has waited for it, its parent cannot. Killed and waited for here at the latest.
class Traced {
public:
    explicit Traced(pid_t pid)
        : pid_(::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0 ? pid : -1) {}
    ~Traced() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Release();
        }
    }
    Traced(const Traced&) = delete;
    Traced& operator=(const Traced&) = delete;

    bool Seized() const { return pid_ > 0; }
    // Waits for its end, which hands it back to its parent; its status.
    int Release() {
        int status = 0;
        while (::waitpid(pid_, &status, __WALL) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

// The guardian's socket closes as it exits, a moment before its parent can reap it. The program
// hears of its end in that moment, here made to last: it clears the mark without waiting for
// the guardian, and its close reaps it.
class GuardianEnd : public ::testing::Test, protected InstrumentOnCom1 {};

TEST_F(GuardianEnd, HeardBeforeItCanBeReapedHoldsNothingUpAndTheCloseReapsIt) {
    Holder holder;
    ASSERT_EQ(holder.Answer(), 'o');
    const std::vector<pid_t> guardians = ChildrenOf(holder.Pid());
    ASSERT_EQ(guardians.size(), 1u);
    Traced guardian(guardians[0]);
    ASSERT_TRUE(guardian.Seized()) << "ptrace refused here: " << std::strerror(errno);
    ASSERT_EQ(::kill(guardians[0], SIGKILL), 0);

    ASSERT_EQ(holder.Answer(), 'g') << "the program waited for a guardian it could not reap";
    EXPECT_EQ(instrument.Exclusive(), false);
    EXPECT_TRUE(KeptOut(instrument.SlavePath()));
    ASSERT_EQ(ChildrenOf(holder.Pid()), guardians) << "reaped after all: nothing was held up";

    const int status = guardian.Release();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    holder.Send('c');
    ASSERT_EQ(holder.Answer(), 'd');
    EXPECT_TRUE(Free());
    EXPECT_EQ(ChildrenOf(holder.Pid()), std::vector<pid_t>{}) << "a guardian left behind";
    ExpectTheLinkToTakeThePortOnceEnded(holder);
}

// What a process holds open, as the targets of /proc/<pid>/fd.
std::vector<std::string> DescriptorsOf(pid_t pid) {
    std::vector<std::string> targets;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    if (fds == nullptr)
        return targets;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[4096];
        const std::string path = folder + "/" + entry->d_name;
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        targets.emplace_back(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ::closedir(fds);
    return targets;
}

class HolderFixture : public ::testing::TestWithParam<Refusal>, protected InstrumentOnCom1 {
protected:
    // Whether the holder opened the port; a failure where the refusal cannot be set up here.
    bool Opened(Holder& holder) {
        const char answer = holder.Answer();
        if (answer == 'n') {
            ADD_FAILURE() << "seccomp filters cannot be installed here";
            return false;
        }
        EXPECT_EQ(answer, 'o') << "the open did not return";
        return answer == 'o';
    }
    // The program ends by kill -9; the port is then free for the link.
    void KillAndExpectThePortFree(Holder& holder) {
        ASSERT_EQ(::kill(holder.Pid(), SIGKILL), 0);
        ExpectTheLinkToTakeThePortOnceEnded(holder);
    }
};

std::string RefusalName(const ::testing::TestParamInfo<Refusal>& info) {
    std::string name;
    bool upper = true;
    for (const char* c = RefusalNames[static_cast<int>(info.param)]; *c != '\0'; ++c) {
        if (*c == '-') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

// However the guardian has to drop what it inherited, it keeps only the port and its socket to
// the program: no other port, no display connection, nothing that would keep the program's
// open waiting.
using GuardianDescriptors = HolderFixture;

TEST_P(GuardianDescriptors, AreThePortAndTheSocketAloneAndTheMarkEndsWithTheProgram) {
    Holder holder(GetParam());
    ASSERT_TRUE(Opened(holder));
    EXPECT_EQ(instrument.Exclusive(), true);
    EXPECT_TRUE(KeptOut(instrument.SlavePath()));

    const std::vector<pid_t> guardians = ChildrenOf(holder.Pid());
    ASSERT_EQ(guardians.size(), 1u);
    EXPECT_EQ(Comm(guardians[0]), "comport-guard");
    const std::vector<std::string> held = DescriptorsOf(guardians[0]);
    EXPECT_EQ(held.size(), 2u);
    char slave[PATH_MAX];
    ASSERT_NE(::realpath(instrument.SlavePath().c_str(), slave), nullptr);
    EXPECT_EQ(std::count(held.begin(), held.end(), std::string(slave)), 1);
    EXPECT_EQ(std::count_if(held.begin(), held.end(),
                            [](const std::string& t) { return t.rfind("socket:", 0) == 0; }),
              1);

    KillAndExpectThePortFree(holder);
}

INSTANTIATE_TEST_SUITE_P(Closing, GuardianDescriptors,
                         ::testing::Values(Refusal::None, Refusal::CloseRange,
                                           Refusal::CloseRangeAndListing),
                         RefusalName);

// Where no guardian stands for the mark, the port is locked with flock alone: still kept from
// programs that lock it while held, and never left marked, however the program ends. An open
// waits for a guardian that does not come up only for a bounded time.
using WithoutAGuardian = HolderFixture;

TEST_P(WithoutAGuardian, ThePortIsLockedButNotMarkedAndIsFreeAfterKill9) {
    const auto start = std::chrono::steady_clock::now();
    Holder holder(GetParam());
    ASSERT_TRUE(Opened(holder));
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(TExclusiveGuard::ReadyWithinMs) + 5s);

    EXPECT_EQ(instrument.Exclusive(), false);
    EXPECT_TRUE(KeptOut(instrument.SlavePath()));
    TCommPort other;
    EXPECT_FALSE(other.Open("COM1"));
    EXPECT_EQ(ChildrenOf(holder.Pid()), std::vector<pid_t>{}) << "a guardian left standing";

    KillAndExpectThePortFree(holder);
}

INSTANTIATE_TEST_SUITE_P(Refused, WithoutAGuardian,
                         ::testing::Values(Refusal::Fork, Refusal::GuardianNeverStands),
                         RefusalName);

// The instrument's port, opened and marked as the port's own open does, for a guardian to
// stand over.
struct MarkedPort {
    MarkedPort() {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ioctl(fd, TIOCEXCL), 0);
    }
    ~MarkedPort() { ::close(fd); }
    MarkedPort(const MarkedPort&) = delete;
    MarkedPort& operator=(const MarkedPort&) = delete;

    sim::SimulatedInstrument instrument{1};
    const int fd =
        ::open(instrument.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
};

// The guardian goes with the object that started it, also where nobody stopped it.
TEST(ExclusiveGuard, EndsWithItsObjectAndClearsTheMark) {
    MarkedPort port;
    {
        TExclusiveGuard guard;
        ASSERT_TRUE(guard.Start(port.fd));
        EXPECT_EQ(port.instrument.Exclusive(), true);
    }
    EXPECT_EQ(port.instrument.Exclusive(), false);
}

// A guardian that did not clear the mark, killed or stopped: its end shows on its descriptor as
// soon as it has gone, Ended tells of it once, and Stop, whether or not the end was seen first,
// neither waits for it past its bound nor leaves it behind, also where Ended could not reap it
// yet. The mark it stood for is left for the port to clear.
struct GuardianFate {
    const char* name;
    int signal;
    bool looked;  // Ended is asked before the Stop
};

class ExclusiveGuardFates : public ::testing::TestWithParam<GuardianFate> {};

TEST_P(ExclusiveGuardFates, AreNoticedAndReapedWithinTheBound) {
    const GuardianFate& c = GetParam();
    MarkedPort port;
    TExclusiveGuard guard;
    ASSERT_TRUE(guard.Start(port.fd));
    const std::vector<pid_t> guardians = sim::OwnGuardians();
    ASSERT_EQ(guardians.size(), 1u);
    EXPECT_FALSE(guard.Ended()) << "standing";

    ASSERT_EQ(::kill(guardians[0], c.signal), 0);
    if (c.looked) {
        const bool ended = c.signal == SIGKILL;
        pollfd end{guard.EndDescriptor(), POLLIN, 0};
        EXPECT_EQ(::poll(&end, 1, ended ? 5000 : 200), ended ? 1 : 0);
        EXPECT_EQ(guard.Ended(), ended);
        if (ended) {
            EXPECT_EQ(guard.EndDescriptor(), -1);
            EXPECT_FALSE(guard.Ended()) << "told twice";
        }
    }

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(guard.Stop()) << "a guardian that did not clear the mark";
    EXPECT_LT(std::chrono::steady_clock::now() - asked,
              std::chrono::milliseconds(TExclusiveGuard::StopWithinMs) + 3s);
    EXPECT_EQ(sim::OwnGuardians(), std::vector<pid_t>{}) << "left behind";
    EXPECT_EQ(port.instrument.Exclusive(), true);
}

INSTANTIATE_TEST_SUITE_P(Guardian, ExclusiveGuardFates,
                         ::testing::Values(GuardianFate{"KilledWhileStanding", SIGKILL, true},
                                           GuardianFate{"KilledAndStoppedBeforeItsEndWasSeen",
                                                        SIGKILL, false},
                                           GuardianFate{"StoppedWhenAskedToGo", SIGSTOP, true}),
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
    if (argc == 4 && std::strcmp(argv[1], "--hold-port") == 0)
        return sim::HoldPort(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
