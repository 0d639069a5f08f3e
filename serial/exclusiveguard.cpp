// The guardian of a port's exclusive mark, in a process of its own.
#include "serial/exclusiveguard.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

// The descriptors the guardian keeps: its port and its end of the socket pair with the program.
// In ascending order.
struct Kept {
    int fds[2];

    bool Holds(int fd) const { return fd == fds[0] || fd == fds[1]; }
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
// the port and one end of a socket pair whose other end only the program holds; when the program
// closes the port or ends in any way, SIGKILL included, its end reads end of file and the
// guardian clears the mark and goes. Its going in turn closes its end, which is how the program
// learns of a guardian that was killed.
//
// The program runs threads, so only async-signal-safe calls here.
[[noreturn]] void GuardExclusiveUse(int port, const int (&channel)[2], rlim_t openLimit) {
    // Out of the program's session and job, deaf to every signal that can be blocked (the mask
    // it was forked with), and by a name of its own: Ctrl+C, a closing terminal, kill -9 of the
    // job and killall of the program all end the program but leave the guardian to clean up.
    ::setsid();
    ::prctl(PR_SET_NAME, "comport-guard", 0, 0, 0);
    // The program's end goes by name, whatever becomes of the rest: a guardian holding it would
    // never see the program go.
    ::close(channel[0]);
    // Every other descriptor goes too, above all other ports, the sockets of their guardians and
    // the display's connection, so that this one holds nothing but its own port.
    Kept kept{{port, channel[1]}};
    std::sort(std::begin(kept.fds), std::end(kept.fds));
    if (!CloseRangesAround(kept) && !CloseListedBut(kept)) {
        for (rlim_t fd = 0; fd < openLimit; ++fd) {
            if (!kept.Holds(static_cast<int>(fd)))
                ::close(static_cast<int>(fd));
        }
    }
    const char standing = 's';
    while (::send(channel[1], &standing, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }

    char byte;
    while (::read(channel[1], &byte, 1) < 0 && errno == EINTR) {
    }
    ::ioctl(port, TIOCNXCL);
    // This may be the port's last descriptor: a stalled line must not hold its close.
    ::tcflush(port, TCOFLUSH);
    ::_exit(0);
}

using Clock = std::chrono::steady_clock;

// What the guardian's socket holds next, waiting at most until the deadline. The guardian says
// one word, that it stands, and then nothing until its end.
enum class Heard { Nothing, Word, End };

Heard Listen(int channel, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{channel, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return Heard::Nothing;
        char byte = 0;
        const ssize_t n = ::recv(channel, &byte, 1, MSG_DONTWAIT);
        if (n == 1)
            return Heard::Word;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // End of file, or the connection reset: the guardian's end has closed, so it is going.
        return Heard::End;
    }
}

// Whether the guardian's end is heard by the deadline, past any word it still had to say.
bool EndHeard(int channel, Clock::time_point deadline) {
    Heard heard;
    while ((heard = Listen(channel, deadline)) == Heard::Word) {
    }
    return heard == Heard::End;
}

// Waits for the child's end; false when there was none to wait for. Called once the child has
// gone past the point where it could be stopped: killed, or its socket closed by its exit.
bool Reap(pid_t pid, int& status) {
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid;
}

// Reaps the child if it can be reaped now; false while it is still there to be reaped later.
// Its socket closes as it exits, a moment before it can be reaped, and a failed read on that
// socket says nothing of it at all.
bool ReapedNow(pid_t pid) {
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // ECHILD: someone else reaped it (SIGCHLD ignored); its id must not be signalled any more.
    return waited == pid || (waited < 0 && errno == ECHILD);
}

}  // namespace

TExclusiveGuard::~TExclusiveGuard() {
    Stop();
}

bool TExclusiveGuard::Start(int port) {
    if (guardian_ >= 0)
        return false;
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        return false;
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
        GuardExclusiveUse(port, channel, openLimit);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(channel[1]);
    // Only once it stands is the port open: it has left the program's job and taken its own
    // name, so nothing that ends the program from now on can take the guardian with it, and it
    // has closed every descriptor of the program's but the port.
    const bool standing =
        pid > 0 &&
        Listen(channel[0], Clock::now() + std::chrono::milliseconds(ReadyWithinMs)) == Heard::Word;
    if (!standing) {
        if (pid > 0) {
            // It never reached the mark; SIGKILL is the one signal its mask cannot hold off.
            ::kill(pid, SIGKILL);
            int status = 0;
            Reap(pid, status);
        }
        ::close(channel[0]);
        return false;
    }
    guardian_ = pid;
    channel_ = channel[0];
    return true;
}

bool TExclusiveGuard::Stop() {
    if (guardian_ < 0)
        return false;
    if (channel_ < 0) {
        // Its end was heard already and the mark left to the caller; all that is left of it is
        // a process that is going or gone, and it must not hold up the close.
        ::kill(guardian_, SIGKILL);
        int status = 0;
        Reap(guardian_, status);
        guardian_ = -1;
        return false;
    }
    ::shutdown(channel_, SHUT_WR);
    // A guardian that does not go in time (stopped by a debugger or kill -STOP) must not hold
    // the window; SIGKILL ends a stopped process too.
    const bool gone = EndHeard(channel_, Clock::now() + std::chrono::milliseconds(StopWithinMs));
    if (!gone)
        ::kill(guardian_, SIGKILL);
    int status = 0;
    const bool ended = Reap(guardian_, status);
    Release();
    return gone && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TExclusiveGuard::Ended() {
    if (channel_ < 0 || !EndHeard(channel_, Clock::now()))
        return false;
    // Closed in any case: a guardian still standing then reads end of file and goes by itself.
    ::close(channel_);
    channel_ = -1;
    if (ReapedNow(guardian_))
        guardian_ = -1;
    return true;
}

void TExclusiveGuard::Release() {
    ::close(channel_);
    channel_ = -1;
    guardian_ = -1;
}
