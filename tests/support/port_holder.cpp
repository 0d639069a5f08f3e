// The holding program for the tests of exclusive use, and the test's handle on it.
#include "support/port_holder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>

#include "serial/commport.h"
#include "support/seccomp_filter.h"

namespace sim {

const char* const RefusalNames[5] = {"none", "close-range", "close-range-and-listing", "fork",
                                     "guardian-never-stands"};

void PrintTo(Refusal refusal, std::ostream* os) {
    *os << RefusalNames[static_cast<int>(refusal)];
}

namespace {

bool Refuse(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return true;
        case Refusal::CloseRange:
            return FilterCalls({SYS_close_range}, SECCOMP_RET_ERRNO | ENOSYS) >= 0;
        case Refusal::CloseRangeAndListing:
            return FilterCalls({SYS_close_range, SYS_getdents64}, SECCOMP_RET_ERRNO | EPERM) >= 0;
        case Refusal::Fork:
            return FilterCalls(
                       {
#ifdef SYS_fork
                           SYS_fork, SYS_vfork,
#endif
                           SYS_clone, SYS_clone3},
                       SECCOMP_RET_ERRNO | EAGAIN) >= 0;
        case Refusal::GuardianNeverStands:
            // The guardian's setsid waits for an answer from this listener, which nobody gives.
            // The holder keeps the listener open, so the call waits until the guardian is killed.
            return FilterCalls({SYS_setsid}, SECCOMP_RET_USER_NOTIF) > 0;
    }
    return false;
}

// A name no other process on the machine carries: this process's id, unique among the living,
// and a random tail against a stale name from a process of the same id gone before. comm keeps
// 15 characters.
std::string UniqueProcessName() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string name = "h" + std::to_string(::getpid()) + "-";
    while (name.size() < 15)
        name += digits[random() % 36];
    return name;
}

}  // namespace

int HoldPort(const char* portName, const char* refusalName) {
    Refusal refusal = Refusal::None;
    for (std::size_t i = 0; i < std::size(RefusalNames); ++i) {
        if (std::strcmp(refusalName, RefusalNames[i]) == 0)
            refusal = static_cast<Refusal>(i);
    }
    if (!Refuse(refusal)) {
        const char cannot = 'n';
        return ::write(1, &cannot, 1) == 1 ? 1 : 2;
    }
    TCommPort port;
    const bool open = port.Open(portName);
    const char said = open ? 'o' : 'f';
    if (::write(1, &said, 1) != 1 || !open)
        return 1;
    for (;;) {
        pollfd watched[] = {{0, POLLIN, 0}, {port.GuardianDescriptor(), POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[1].revents != 0 && port.ClearMarkIfGuardianEnded()) {
            const char noticed = 'g';
            if (::write(1, &noticed, 1) != 1)
                return 1;
            continue;
        }
        if (watched[0].revents != 0)
            break;
    }
    char command = 0;
    if (::read(0, &command, 1) == 1 && command == 'c') {
        port.Close();
        const char done = 'd';
        return ::write(1, &done, 1) == 1 ? 0 : 1;
    }
    std::exit(1);
}

Holder::Holder(Refusal refusal) {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    EXPECT_GT(n, 0);
    exe[n > 0 ? n : 0] = '\0';
    folder_ = (std::filesystem::temp_directory_path() / "tune-holder-XXXXXX").string();
    EXPECT_NE(::mkdtemp(folder_.data()), nullptr);
    name_ = UniqueProcessName();
    link_ = folder_ + "/" + name_;
    EXPECT_EQ(::symlink(exe, link_.c_str()), 0);
    char hold[] = "--hold-port";
    char port[] = "COM1";
    char* const argv[] = {link_.data(), hold, port,
                          const_cast<char*>(RefusalNames[static_cast<int>(refusal)]), nullptr};
    int commands[2];
    int answers[2];
    EXPECT_EQ(::pipe2(commands, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(answers, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec: the test runs threads. Ctrl+C must reach it as
        // it reaches a program started from a terminal, also where this test was started in the
        // background of a shell, which ignores SIGINT for it.
        ::setpgid(0, 0);
        ::signal(SIGINT, SIG_DFL);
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

Holder::~Holder() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Reap();
    }
    ::close(commands_);
    ::close(answers_);
    ::unlink(link_.c_str());
    ::rmdir(folder_.c_str());
}

void Holder::Send(char command) {
    EXPECT_EQ(::write(commands_, &command, 1), 1);
}

char Holder::Answer() {
    pollfd p{answers_, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1)
        return 0;
    char answer = 0;
    return ::read(answers_, &answer, 1) == 1 ? answer : 0;
}

void Holder::Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace sim
