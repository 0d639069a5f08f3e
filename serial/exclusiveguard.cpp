// The guardian of a port's exclusive mark, in a process of its own.
#include "serial/exclusiveguard.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// The descriptors the guardian keeps: its port, the read end of the program's pipe and the write
// end of the pipe it says it stands on. In ascending order.
struct Kept {
    int fds[3];

    bool Holds(int fd) const { return fd == fds[0] || fd == fds[1] || fd == fds[2]; }
};

// close_range around the kept descriptors. Refused on kernels before 5.9 and by container
// profiles that do not know the call.
bool CloseRangesAround(const Kept& kept) {
    unsigned from = 0;
    for (const int fd : kept.fds) {
        const auto keptFd = static_cast<unsigned>(fd);
        if (keptFd > from && ::close_range(from, keptFd - 1, 0) != 0)
            return false;
        from = keptFd + 1;
    }
    return ::close_range(from, ~0u, 0) == 0;
}

// Every descriptor /proc/self/fd lists, but the kept ones. Read with the bare getdents64, as
// opendir allocates. A pass that closed something is followed by another over the whole list.
bool CloseListedBut(const Kept& kept) {
    const int list = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0)
        return false;
    alignas(dirent64) char buffer[2048];
    bool closed = true;
    while (closed) {
        closed = false;
        if (::lseek(list, 0, SEEK_SET) != 0) {
            ::close(list);
            return false;
        }
        for (;;) {
            const long got = ::syscall(SYS_getdents64, list, buffer, sizeof buffer);
            if (got < 0) {
                ::close(list);
                return false;
            }
            if (got == 0)
                break;
            for (long at = 0; at < got;) {
                unsigned short length;
                std::memcpy(&length, buffer + at + offsetof(dirent64, d_reclen), sizeof length);
                const char* name = buffer + at + offsetof(dirent64, d_name);
                at += length;
                int fd = 0;
                bool number = *name != '\0';
                for (; *name != '\0'; ++name) {
                    number = number && *name >= '0' && *name <= '9';
                    fd = fd * 10 + (*name - '0');
                }
                if (number && fd != list && !kept.Holds(fd)) {
                    ::close(fd);
                    closed = true;
                }
            }
        }
    }
    ::close(list);
    return true;
}

// The guardian of an open port, in the child of fork(). TIOCEXCL stays on a terminal until
// someone clears it: where the terminal outlives the program's descriptor (a pseudo-terminal
// whose master is held, a device someone else keeps open), a program that ended without closing
// the port would leave it refused to everyone but root. The guardian holds its own descriptor on
// the port and the read end of a pipe whose write end only the program holds; when the program
// closes the port or ends in any way, SIGKILL included, the pipe reads end of file and the
// guardian clears the mark and goes.
//
// The program runs threads, so only async-signal-safe calls here.
[[noreturn]] void GuardExclusiveUse(int port, const int (&hold)[2], const int (&ready)[2],
                                    rlim_t openLimit) {
    // Out of the program's session and job, deaf to every signal that can be blocked (the mask
    // it was forked with), and by a name of its own: Ctrl+C, a closing terminal, kill -9 of the
    // job and killall of the program all end the program but leave the guardian to clean up.
    ::setsid();
    ::prctl(PR_SET_NAME, "comport-guard", 0, 0, 0);
    // The two ends that would keep the pipes open go by name, whatever becomes of the rest: a
    // guardian holding its own end of the program's pipe would never see the program go, and
    // one holding the program's end of the ready pipe would make it wait.
    ::close(hold[1]);
    ::close(ready[0]);
    // Every other descriptor goes too, above all other ports, the pipes of their guardians and
    // the display's connection, so that this one holds nothing but its own port.
    Kept kept{{port, hold[0], ready[1]}};
    std::sort(std::begin(kept.fds), std::end(kept.fds));
    if (!CloseRangesAround(kept) && !CloseListedBut(kept)) {
        for (rlim_t fd = 0; fd < openLimit; ++fd) {
            if (!kept.Holds(static_cast<int>(fd)))
                ::close(static_cast<int>(fd));
        }
    }
    const char standing = 's';
    while (::write(ready[1], &standing, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[1]);

    char byte;
    while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::ioctl(port, TIOCNXCL);
    // This may be the port's last descriptor: a stalled line must not hold its close.
    ::tcflush(port, TCOFLUSH);
    ::_exit(0);
}

// Waits for the guardian's word that it stands, within the bound, and then for its end of the
// pipe to close: from then on it holds nothing of the program's but the port and its own pipe.
bool ReadyInTime(int ready) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(TExclusiveGuard::ReadyWithinMs);
    bool standing = false;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return standing;
        pollfd p{ready, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return standing;
        char byte = 0;
        ssize_t n;
        while ((n = ::read(ready, &byte, 1)) < 0 && errno == EINTR) {
        }
        if (n == 1) {
            standing = true;
            continue;
        }
        // End of file: the guardian has let go of the pipe, or died on the way without the word.
        return standing;
    }
}

// Waits for the child's end; false when there was none to wait for.
bool Reap(pid_t pid, int& status) {
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid;
}

}  // namespace

TExclusiveGuard::~TExclusiveGuard() {
    Stop();
}

bool TExclusiveGuard::Start(int port) {
    if (guardian_ >= 0)
        return false;
    int hold[2];
    int ready[2];
    if (::pipe2(hold, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(hold[0]);
        ::close(hold[1]);
        return false;
    }
    // Read here: the child may call nothing that is not async-signal-safe.
    rlimit open{};
    const rlim_t openLimit =
        ::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY ? open.rlim_cur
                                                                                 : 1024;
    // The child keeps the signal mask it is forked with: all blocked from its first instruction.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        GuardExclusiveUse(port, hold, ready, openLimit);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(hold[0]);
    ::close(ready[1]);
    // Only once it stands is the port open: it has left the program's job and taken its own
    // name, so nothing that ends the program from now on can take the guardian with it, and it
    // holds none of the program's descriptors.
    const bool standing = pid > 0 && ReadyInTime(ready[0]);
    ::close(ready[0]);
    if (!standing) {
        if (pid > 0) {
            // It never reached the mark; SIGKILL is the one signal its mask cannot hold off.
            ::kill(pid, SIGKILL);
            int status = 0;
            Reap(pid, status);
        }
        ::close(hold[1]);
        return false;
    }
    guardian_ = pid;
    pipe_ = hold[1];
    return true;
}

bool TExclusiveGuard::Stop() {
    if (guardian_ < 0)
        return false;
    ::close(pipe_);
    pipe_ = -1;
    int status = 0;
    const bool ended = Reap(guardian_, status);
    guardian_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
