// The serial port on POSIX termios, with the meaning of a Windows COM port.
#include "serial/commport.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct SpeedEntry {
    std::uint32_t bits;
    speed_t constant;
};

constexpr SpeedEntry Speeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedConstant(std::uint32_t bits, speed_t& constant) {
    for (const SpeedEntry& entry : Speeds) {
        if (entry.bits == bits) {
            constant = entry.constant;
            return true;
        }
    }
    return false;
}

std::uint32_t SpeedBits(speed_t constant) {
    for (const SpeedEntry& entry : Speeds) {
        if (entry.constant == constant)
            return entry.bits;
    }
    return 0;
}

// Milliseconds for poll(), rounded up so that a wait never ends just before its deadline and
// turns into a busy loop.
int PollMilliseconds(Clock::duration left) {
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

TCommPort::~TCommPort() {
    if (fd_ >= 0)
        Close();
}

std::string TCommPort::DevicePath(const std::string& portName) {
    if (portName.size() < 4 || portName.compare(0, 3, "COM") != 0 || portName[3] == '0' ||
        portName.size() > 6) {
        return portName;
    }
    int number = 0;
    for (std::size_t i = 3; i < portName.size(); ++i) {
        if (portName[i] < '0' || portName[i] > '9')
            return portName;
        number = number * 10 + (portName[i] - '0');
    }
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
    std::string base;
    if (const char* config = ::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = ::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.config";
    }
    if (!base.empty()) {
        std::string entry = base + "/tune/ports/" + portName;
        // lstat: a link to an adapter that is unplugged still names the port; it then fails to
        // open instead of falling back to a built-in port the user did not choose.
        struct stat st;
        if (::lstat(entry.c_str(), &st) == 0)
            return entry;
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

bool TCommPort::Open(const std::string& portName) {
    if (fd_ >= 0)
        return false;
    const std::string path = DevicePath(portName);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto refuse = [fd] {
        ::close(fd);
        return false;
    };
    // flock holds against every other program, root included; TIOCEXCL, set below, keeps out
    // programs that do not lock, except root's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse();
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return refuse();  // not a terminal
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // Reads wait in poll(); the descriptor itself never blocks. VMIN 1 makes an empty line read
    // as EAGAIN, so that a read of 0 means a hang-up (with VMIN 0 it would mean both).
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return refuse();
    // The mark outlives the program unless someone clears it, so the port is marked only once its
    // guardian stands. Where none can start (the user's process limit reached, a guardian that
    // does not come up) the port is locked with flock alone, which goes with the program.
    if (guard_.Start(fd)) {
        if (::ioctl(fd, TIOCEXCL) != 0) {
            guard_.Stop();
            return refuse();
        }
        marked_ = true;
    }
    fd_ = fd;
    timeouts_ = {};
    state_ = {};
    GetState(state_);
    return true;
}

bool TCommPort::Close() {
    if (fd_ < 0)
        return false;
    // Whatever a stalled line still holds would otherwise make close() wait for it to drain.
    ::tcflush(fd_, TCOFLUSH);
    // The guardian clears the exclusive mark. Its descriptor shares this one's flock, so the
    // port is free only once it has gone too: waited for, so that the next open succeeds at
    // once; one that does not go in time is killed. Without a guardian that ended well, the mark
    // is cleared here; doing it twice would risk clearing the mark of a program that opened the
    // port in between, and a port this one never marked may carry the mark of a program that
    // does not lock.
    const bool cleared = guard_.Stop();
    if (marked_ && !cleared)
        ::ioctl(fd_, TIOCNXCL);
    marked_ = false;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
}

bool TCommPort::ClearMarkIfGuardianEnded() {
    if (fd_ < 0 || !guard_.Ended())
        return false;
    if (marked_)
        ::ioctl(fd_, TIOCNXCL);
    marked_ = false;
    return true;
}

bool TCommPort::GetTimeouts(TCommTimeouts& timeouts) const {
    if (fd_ < 0)
        return false;
    timeouts = timeouts_;
    return true;
}

bool TCommPort::SetTimeouts(const TCommTimeouts& timeouts) {
    if (fd_ < 0)
        return false;
    timeouts_ = timeouts;
    return true;
}

bool TCommPort::GetState(TCommState& state) const {
    if (fd_ < 0)
        return false;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    state = state_;
    state.BaudRate = SpeedBits(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
        case CS5:
            state.ByteSize = 5;
            break;
        case CS6:
            state.ByteSize = 6;
            break;
        case CS7:
            state.ByteSize = 7;
            break;
        default:
            state.ByteSize = 8;
    }
    if (!(t.c_cflag & PARENB)) {
        state.Parity = 0;
    } else if (t.c_cflag & CMSPAR) {
        state.Parity = (t.c_cflag & PARODD) ? 3 : 4;
    } else {
        state.Parity = (t.c_cflag & PARODD) ? 1 : 2;
    }
    if (t.c_cflag & CSTOPB) {
        state.StopBits = state.ByteSize == 5 ? 1 : 2;
    } else {
        state.StopBits = 0;
    }
    state.ParityCheck = (t.c_iflag & INPCK) != 0;
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) == 0) {
        state.DtrOn = (lines & TIOCM_DTR) != 0;
        state.RtsOn = (lines & TIOCM_RTS) != 0;
    }
    return true;
}

bool TCommPort::SetState(const TCommState& state) {
    if (fd_ < 0)
        return false;
    speed_t speed;
    if (!SpeedConstant(state.BaudRate, speed))
        return false;
    tcflag_t size;
    switch (state.ByteSize) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return false;
    }
    // A UART makes CSTOPB one and a half stop bits with 5 data bits and two with 6 to 8. So one
    // and a half with more data bits become two, the nearest the line can make; a receiver reads
    // only the first stop bit anyway. Two with 5 data bits would come out as one and a half.
    tcflag_t stop;
    switch (state.StopBits) {
        case 0:
            stop = 0;
            break;
        case 1:
            stop = CSTOPB;
            break;
        case 2:
            if (state.ByteSize == 5)
                return false;
            stop = CSTOPB;
            break;
        default:
            return false;
    }
    tcflag_t parity;
    switch (state.Parity) {
        case 0:
            parity = 0;
            break;
        case 1:
            parity = PARENB | PARODD;
            break;
        case 2:
            parity = PARENB;
            break;
        case 3:
            parity = PARENB | PARODD | CMSPAR;
            break;
        case 4:
            parity = PARENB | CMSPAR;
            break;
        default:
            return false;
    }
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    const termios previous = t;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= size | stop | parity;
    if (state.ParityCheck) {
        t.c_iflag |= INPCK;
    } else {
        t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    }
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        return false;
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
        ::tcsetattr(fd_, TCSANOW, &previous);
        return false;
    }
    // A pseudo-terminal has no modem lines and refuses these: not an error.
    int dtr = TIOCM_DTR;
    ::ioctl(fd_, state.DtrOn ? TIOCMBIS : TIOCMBIC, &dtr);
    int rts = TIOCM_RTS;
    ::ioctl(fd_, state.RtsOn ? TIOCMBIS : TIOCMBIC, &rts);
    state_ = state;
    return true;
}

bool TCommPort::PurgeInput() {
    if (fd_ < 0)
        return false;
    return ::tcflush(fd_, TCIFLUSH) == 0;
}

std::size_t TCommPort::Write(const std::uint8_t* data, std::size_t length) {
    if (fd_ < 0)
        return 0;
    // Start bit, data bits, parity bit, stop bits; twice the line time plus a margin for the
    // driver and a USB adapter's own latency.
    const std::uint32_t speed = state_.BaudRate > 0 ? state_.BaudRate : 9600;
    const unsigned bitsPerChar =
        1 + state_.ByteSize + (state_.Parity != 0 ? 1 : 0) + (state_.StopBits == 0 ? 1 : 2);
    const auto charTime = std::chrono::microseconds(1000000ull * bitsPerChar / speed + 1);
    const auto deadline =
        Clock::now() + 2 * charTime * static_cast<long>(length) + std::chrono::milliseconds(100);

    std::size_t sent = 0;
    bool failed = false;
    while (sent < length) {
        const ssize_t n = ::write(fd_, data + sent, length - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            failed = true;  // EIO, ENXIO: the device is gone
            break;
        }
        // The output queue is full: flow control holds the line.
        const int wait = PollMilliseconds(deadline - Clock::now());
        if (wait == 0)
            break;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, wait) < 0 && errno != EINTR)
            break;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            failed = true;
            break;
        }
    }

    // tcdrain() cannot be given a deadline, so watch the queue instead, sleeping about as long as
    // the bytes still in it need.
    int queued = 0;
    while (!failed) {
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
            queued = 0;  // a pseudo-terminal keeps no output queue of its own
            break;
        }
        if (queued <= 0)
            break;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            break;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, charTime * queued));
    }
    if (failed)
        return 0;
    if (sent < length || queued > 0) {
        // Drop what is stuck so that it cannot leave later, glued to the next request.
        ::tcflush(fd_, TCOFLUSH);
        const std::size_t stuck = static_cast<std::size_t>(queued);
        return sent > stuck ? sent - stuck : 0;
    }
    return sent;
}

std::size_t TCommPort::Read(std::uint8_t* data, std::size_t length) {
    if (fd_ < 0 || length == 0)
        return 0;
    const auto start = Clock::now();
    using std::chrono::milliseconds;
    const std::uint32_t interval = timeouts_.ReadIntervalTimeout;
    // Held to what a DWORD of milliseconds can say, so that the deadline cannot overflow.
    const std::uint64_t total = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(timeouts_.ReadTotalTimeoutMultiplier) * length +
            timeouts_.ReadTotalTimeoutConstant,
        0xFFFFFFFFu);
    // Windows: MAXDWORD between bytes and no total means "take what is there and return".
    const bool immediate = interval == 0xFFFFFFFFu && total == 0;

    std::size_t got = 0;
    Clock::time_point lastByte{};
    while (got < length) {
        const ssize_t n = ::read(fd_, data + got, length - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            lastByte = Clock::now();
            continue;
        }
        if (n == 0)
            break;  // hung up: the other side of the line is gone
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || immediate)
            break;

        const auto now = Clock::now();
        Clock::duration left = Clock::duration::max();
        if (total > 0) {
            left = start + milliseconds(total) - now;
            if (left <= Clock::duration::zero())
                break;
        }
        if (interval > 0 && got > 0) {
            const auto pause = lastByte + milliseconds(interval) - now;
            if (pause <= Clock::duration::zero())
                break;
            left = std::min(left, pause);
        }
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, left == Clock::duration::max() ? -1 : PollMilliseconds(left));
        if (r < 0 && errno != EINTR)
            break;
        if ((p.revents & (POLLERR | POLLNVAL)) ||
            ((p.revents & POLLHUP) && !(p.revents & POLLIN))) {
            break;
        }
    }
    return got;
}
