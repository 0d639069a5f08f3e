// The guardian of a port's exclusive mark, in a process of its own.
#include "serial/exclusiveguard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The guardian of an open port, in the child of fork(). TIOCEXCL stays on a terminal until
// someone clears it: where the terminal outlives the program's descriptor (a pseudo-terminal
// whose master is held, a device someone else keeps open), a program that ended without closing
// the port would leave it refused to everyone but root. The guardian holds its own descriptor on
// the port and the read end of a pipe whose write end only the program holds; when the program
// closes the port or ends in any way, SIGKILL included, the pipe reads end of file and the
// guardian clears the mark and goes.
//
// The program runs threads, so only async-signal-safe calls here.
[[noreturn]] void GuardExclusiveUse(int port, int program) {
    // Out of the program's session and job, deaf to every signal that can be blocked (the mask
    // it was forked with), and by a name of its own: Ctrl+C, a closing terminal, kill -9 of the
    // job and killall of the program all end the program but leave the guardian to clean up.
    ::setsid();
    ::prctl(PR_SET_NAME, "comport-guard", 0, 0, 0);
    // Every other descriptor goes, above all other ports and the pipes of their guardians, so
    // that this one holds nothing but its own port.
    const int low = port < program ? port : program;
    const int high = port < program ? program : port;
    if (low > 0)
        ::close_range(0, static_cast<unsigned>(low) - 1, 0);
    if (high > low + 1)
        ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
    ::close_range(static_cast<unsigned>(high) + 1, ~0u, 0);

    char byte;
    while (::read(program, &byte, 1) < 0 && errno == EINTR) {
    }
    ::ioctl(port, TIOCNXCL);
    // This may be the port's last descriptor: a stalled line must not hold its close.
    ::tcflush(port, TCOFLUSH);
    ::_exit(0);
}

}  // namespace

void TExclusiveGuard::Start(int port) {
    int hold[2];
    int ready[2];
    if (::pipe2(hold, O_CLOEXEC) != 0)
        return;
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(hold[0]);
        ::close(hold[1]);
        return;
    }
    // The child keeps the signal mask it is forked with: all blocked from its first instruction.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        GuardExclusiveUse(port, hold[0]);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(hold[0]);
    ::close(ready[1]);
    if (pid < 0) {
        ::close(hold[1]);
    } else {
        guardian_ = pid;
        pipe_ = hold[1];
        // The guardian's copy of the write end goes with its other descriptors, once it has left
        // the program's job and taken its own name: only then is the port open, so that nothing
        // that ends the program from now on can take the guardian with it.
        char byte;
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(ready[0]);
}

bool TExclusiveGuard::Stop() {
    if (guardian_ < 0)
        return false;
    ::close(pipe_);
    pipe_ = -1;
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(guardian_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    guardian_ = -1;
    return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
