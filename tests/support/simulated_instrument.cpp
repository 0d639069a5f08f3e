// The simulated instrument: one thread on the master side of a pseudo-terminal.
//
// A pseudo-terminal has no line timing: a request written by the program arrives in one or two
// reads, whatever the speed. So a request is complete as soon as the length its function implies
// has arrived, and only frames of unknown length (noise, a cut request) are closed by silence.
#include "simulated_instrument.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace sim {

namespace {

// One value per possible 16-bit register number, so any std::uint16_t index into the map stays in
// range and never needs a bounds check.
constexpr std::size_t RegisterCount = 65536;
// A length that no frame can reach: a request whose function is neither 3 nor 16 is never closed
// by length, only by line silence.
constexpr std::size_t UnknownLength = std::numeric_limits<std::size_t>::max();

// Table-driven on purpose: the link computes its CRC bit by bit, so the two agree only when both
// are right.
const std::array<std::uint16_t, 256>& CrcTable() {
    // Built once on first use. Each entry is the Modbus RTU CRC-16 (reflected polynomial 0xA001)
    // after shifting one byte value through eight bit steps.
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t crc = static_cast<std::uint16_t>(i);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                : static_cast<std::uint16_t>(crc >> 1);
            }
            t[i] = crc;
        }
        return t;
    }();
    return table;
}

// Starts from 0xFFFF and folds in one byte per table lookup. The result's low byte is sent first
// on the line.
std::uint16_t Crc(const std::uint8_t* data, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ CrcTable()[(crc ^ data[i]) & 0xFF]);
    }
    return crc;
}

// Appends the CRC of everything already in the frame, low byte first, as Modbus RTU requires.
void AppendCrc(Bytes& frame) {
    const std::uint16_t crc = Crc(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// Running the CRC over a frame that includes its own correct CRC, low byte first, gives 0. Four
// bytes (address, function and two CRC bytes) is the shortest frame that can pass.
bool CrcIntact(const Bytes& frame) {
    return frame.size() >= 4 && Crc(frame.data(), frame.size()) == 0;
}

// Reads the big-endian 16-bit field at byte offset `at`. The caller must make sure `at + 1` is
// inside the frame.
std::uint16_t Word(const Bytes& frame, std::size_t at) {
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

// Appends a word high byte first, matching how Word reads it.
void PutWord(Bytes& frame, std::uint16_t word) {
    frame.push_back(static_cast<std::uint8_t>(word >> 8));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

// The length a request announces once its first bytes are in.
std::size_t ExpectedLength(const Bytes& frame) {
    // Returns 0 while too few bytes have arrived to know the length. The caller compares against a
    // size that is never 0, so such a frame stays open.
    if (frame.size() < 2)
        return 0;
    switch (frame[1]) {
        case 3:
            // Address, function, start (2), count (2) and CRC (2).
            return 8;
        case 16:
            // Byte 6 is the byte count of the data. For example, a byte count of 4 gives 9 + 4 =
            // 13 bytes: seven header bytes, four data bytes and two CRC bytes.
            return frame.size() < 7 ? 0 : 9 + static_cast<std::size_t>(frame[6]);
        default:
            return UnknownLength;
    }
}

// Maps a termios speed constant to bit/s. It returns 0 for any constant not listed, such as B0,
// and Gap then falls back to its floor.
std::uint32_t SpeedOf(speed_t speed) {
    static const std::pair<speed_t, std::uint32_t> speeds[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const auto& [constant, bits] : speeds) {
        if (constant == speed)
            return bits;
    }
    return 0;
}

// Reports the current errno through std::system_error, so it must be called right after the
// failing call and before anything else can change errno.
void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// The state shared between the test's thread and the instrument thread. Fields above `current` are
// read or changed only under `mutex`, apart from the descriptors and slavePath, which are set
// before the thread starts.
struct SimulatedInstrument::Impl {
    int master = -1;
    int slave = -1;  // held so that the slave side stays openable and the master never sees EIO
    // wakeRead and wakeWrite form a self-pipe: a byte written to it ends the thread's poll, so
    // stopping and Send take effect at once.
    int wakeRead = -1;
    int wakeWrite = -1;
    std::string slavePath;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::uint8_t address = 1;
    // Registers stay zero until set through the public setters or by a function 16 write.
    std::vector<std::uint16_t> registers = std::vector<std::uint16_t>(RegisterCount, 0);
    std::deque<Misbehaviour> queue;
    // Keyed by start register. A rule stays until Behave clears it and is never consumed.
    std::map<std::uint16_t, Misbehaviour> rules;
    bool silent = false;
    std::vector<ReceivedFrame> frames;
    // Counts complete requests whatever their address or CRC; ClearFrames resets it.
    std::size_t exchanges = 0;
    bool stopping = false;

    struct Pending {
        // The earliest time these bytes may be written. Output leaves strictly in order, so a
        // later entry waits behind an earlier one whose time has not come.
        Clock::time_point at;
        Bytes bytes;
    };
    std::deque<Pending> output;  // guarded by mutex: Send() adds to it from the test's thread

    // Owned by the thread.
    Bytes current;
    Clock::time_point firstByte{};
    Clock::time_point lastByte{};
    std::thread thread;

    // Any error from the write is ignored: the pipe is nonblocking, and a full pipe already means
    // a wake is pending.
    void Wake() const {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite, &byte, 1);
    }

    // The silence that ends a frame of unknown length: 3.5 characters of 11 bits at the line's
    // speed, but never below a few milliseconds, since the pseudo-terminal delivers in bursts.
    std::chrono::microseconds Gap() const {
        // Example: at 9600 bit/s, 38500000 / 9600 = 4010 µs, just above the 4000 µs floor; at
        // 19200 bit/s the result of 2005 µs is raised to 4000.
        termios t{};
        std::uint32_t speed = 0;
        if (master >= 0 && tcgetattr(master, &t) == 0)
            speed = SpeedOf(cfgetospeed(&t));
        std::chrono::microseconds gap{4000};
        if (speed > 0) {
            gap = std::max(gap, std::chrono::microseconds(38500000 / speed));  // 3.5 x 11 bits
        }
        return gap;
    }

    void Run();
    void CloseFrame(bool complete);
    Bytes ProperReply(const Bytes& request, bool& applyWrite, bool& exception) const;
    void Answer(const Bytes& request, Clock::time_point now);
    bool FlushOutput(Clock::time_point now);  // false while the line takes no more
};

// The thread's loop. It sleeps in poll until request bytes arrive, a wake byte comes, a queued
// reply falls due, or the silence after an open frame expires.
void SimulatedInstrument::Impl::Run() {
    std::uint8_t buffer[512];
    // Set when the master refused a write with EAGAIN. Flushing then waits for POLLOUT instead of
    // a timer, so the loop does not spin.
    bool blocked = false;
    for (;;) {
        Clock::time_point wakeAt = Clock::time_point::max();
        {
            // stopping is checked only here, so Unplug must also Wake the thread to end a poll
            // that could otherwise wait forever.
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            if (!output.empty() && !blocked)
                wakeAt = output.front().at;
        }
        if (!current.empty())
            wakeAt = std::min(wakeAt, lastByte + Gap());
        int timeout = -1;
        if (wakeAt != Clock::time_point::max()) {
            const auto left = wakeAt - Clock::now();
            // Rounded up to whole milliseconds, so poll never returns before the deadline. A
            // deadline already past polls without waiting, and no deadline gives -1, which waits
            // indefinitely.
            timeout =
                left <= Clock::duration::zero()
                    ? 0
                    : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        pollfd fds[2] = {{master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                         {wakeRead, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        // Any poll failure other than an interrupted call ends the thread silently.
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            // Empties every pending wake byte, so several Wake calls cause only one extra pass.
            // The loop ends when the nonblocking read finds the pipe empty.
            while (::read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLOUT)
            blocked = false;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            const auto now = Clock::now();
            // Bytes are handled one at a time so that two requests arriving in one read are split
            // at the exact length of the first, and each gets its own frame and answer.
            for (ssize_t i = 0; i < n; ++i) {
                if (current.empty())
                    firstByte = now;
                current.push_back(buffer[i]);
                lastByte = now;
                if (current.size() == ExpectedLength(current))
                    CloseFrame(true);
            }
        }
        const auto now = Clock::now();
        // Reached only by frames of unknown length, or requests cut short, that have been quiet
        // for a full gap. These are closed as incomplete and never answered.
        if (!current.empty() && now - lastByte >= Gap())
            CloseFrame(false);
        if (!blocked)
            blocked = !FlushOutput(now);
    }
}

// Takes the frame out of `current`, leaving it empty for the next byte, and records it. Only a
// frame closed by its length is answered.
void SimulatedInstrument::Impl::CloseFrame(bool complete) {
    Bytes request;
    request.swap(current);
    const auto now = Clock::now();
    {
        // Recording the frame and queuing its answer under one lock means a test that sees the
        // frame count rise also sees the exchange counted. The notify happens after the lock is
        // released.
        std::lock_guard lock(mutex);
        frames.push_back({request, firstByte, lastByte});
        if (complete)
            Answer(request, now);
    }
    changed.notify_all();
}

// Called with the mutex held.
Bytes SimulatedInstrument::Impl::ProperReply(const Bytes& request, bool& applyWrite,
                                             bool& exception) const {
    // Builds the correct reply without touching the map: a valid write only sets applyWrite, and
    // Answer decides whether it is stored.
    applyWrite = false;
    exception = false;
    const std::uint8_t function = request[1];
    // Exception frame: address, function with the high bit set, and the Modbus exception code. The
    // codes used are 1 for illegal function, 2 for illegal data address and 3 for illegal data
    // value.
    auto refuse = [&](std::uint8_t code) {
        exception = true;
        Bytes reply{request[0], static_cast<std::uint8_t>(function | 0x80), code};
        AppendCrc(reply);
        return reply;
    };
    if (function != 3 && function != 16)
        return refuse(1);
    const std::uint16_t start = Word(request, 2);
    const std::uint16_t count = Word(request, 4);
    Bytes reply{request[0], function};
    if (function == 3) {
        if (count == 0 || count > 125)
            return refuse(3);
        // The sum is computed as an int, so it cannot wrap. Example: start 0xFFFF and count 2 give
        // 65537, which is more than 65536, so the request is refused with code 2.
        if (start + count > static_cast<int>(RegisterCount))
            return refuse(2);
        reply.push_back(static_cast<std::uint8_t>(2 * count));
        for (std::uint16_t i = 0; i < count; ++i)
            PutWord(reply, registers[start + i]);
    } else {
        // Besides the register limit, the announced byte count must be exactly two per register.
        // Example: count 3 with byte count 6 passes; byte count 5 is refused with code 3.
        if (count == 0 || count > 123 || request[6] != 2 * count)
            return refuse(3);
        if (start + count > static_cast<int>(RegisterCount))
            return refuse(2);
        applyWrite = true;
        // A write is echoed as address, function, start and count, with no data.
        PutWord(reply, start);
        PutWord(reply, count);
    }
    AppendCrc(reply);
    return reply;
}

// Called with the mutex held.
void SimulatedInstrument::Impl::Answer(const Bytes& request, Clock::time_point now) {
    // Counted before the address and CRC check, so frames for other addresses and garbled frames
    // count as exchanges too.
    ++exchanges;
    if (request[0] != address || !CrcIntact(request))
        return;  // not for us, or garbled: no word
    const std::uint16_t start = Word(request, 2);

    // Priority order: SetSilent first, then a rule for this start register, then the queue. A
    // queue entry is used up only by an exchange that gets this far.
    Misbehaviour m;
    if (silent) {
        m.kind = Misbehaviour::Kind::Silent;
    } else if (auto rule = rules.find(start); rule != rules.end()) {
        m = rule->second;
    } else if (!queue.empty()) {
        m = queue.front();
        queue.pop_front();
    }

    bool applyWrite = false;
    bool exception = false;
    Bytes reply = ProperReply(request, applyWrite, exception);
    using Kind = Misbehaviour::Kind;
    // The write is stored for every kind except these two, including cut, delayed, corrupted and
    // raw replies. The index stays in range because ProperReply already checked start + count.
    if (applyWrite && m.kind != Kind::Silent && m.kind != Kind::Exception) {
        const std::uint16_t count = Word(request, 4);
        for (std::uint16_t i = 0; i < count; ++i) {
            // Each register's data starts at byte 7, right after the byte count.
            registers[start + i] = Word(request, 7 + 2 * i);
        }
    }

    // Empty pieces are never queued, so a cut to zero bytes or an empty raw frame sends nothing at
    // all.
    auto send = [&](Clock::time_point at, const Bytes& bytes) {
        if (!bytes.empty())
            output.push_back(Pending{at, bytes});
    };
    switch (m.kind) {
        case Kind::None:
            send(now, reply);
            break;
        case Kind::Silent:
            break;
        case Kind::CutAfter:
            // A negative count is treated as 0 and a count past the end keeps the whole reply.
            // Example: a count of 3 on an 8-byte write echo sends address, function and the
            // start's high byte.
            reply.resize(std::min(reply.size(), static_cast<std::size_t>(std::max(m.count, 0))));
            send(now, reply);
            break;
        case Kind::PauseAfter: {
            // Both pieces join the output queue, and Run holds the second until now + pause.
            // Example: a count of 3 on an 8-byte echo sends 3 bytes now and 5 after the pause.
            const auto cut = std::min(reply.size(), static_cast<std::size_t>(std::max(m.count, 0)));
            send(now, Bytes(reply.begin(), reply.begin() + cut));
            send(now + m.pause, Bytes(reply.begin() + cut, reply.end()));
            break;
        }
        case Kind::FlipCrcBit:
            // size - 2 is the CRC's low byte, so the reply arrives whole but fails its CRC check.
            reply[reply.size() - 2] ^= 0x01;
            send(now, reply);
            break;
        case Kind::FlipDataBit:
            // The first byte behind the header: a data byte of a read, the start register of a
            // write echo, the code of an exception.
            reply[std::min<std::size_t>(reply.size() - 3, exception ? 2 : 3)] ^= 0x01;
            send(now, reply);
            break;
        case Kind::Exception: {
            // Built from the request rather than from ProperReply, so it replaces even a correct
            // reply. The write is not stored in this case.
            Bytes frame{request[0], static_cast<std::uint8_t>(request[1] | 0x80), m.value};
            AppendCrc(frame);
            send(now, frame);
            break;
        }
        case Kind::OtherAddress:
            reply[0] = m.value;
            // The old CRC is dropped and a new one is computed, so the frame is well formed apart
            // from its address.
            reply.resize(reply.size() - 2);
            AppendCrc(reply);
            send(now, reply);
            break;
        case Kind::NoiseBefore: {
            Bytes frame;
            for (int i = 0; i < m.count; ++i)
                frame.push_back(static_cast<std::uint8_t>(0x55 + 37 * i));
            frame.insert(frame.end(), reply.begin(), reply.end());
            send(now, frame);
            break;
        }
        case Kind::ByteCount:
            // Only a successful read is rewritten; a write or an exception reply is sent as usual.
            if (request[1] == 3 && !exception) {
                Bytes frame{request[0], 3, m.value};
                for (int i = 0; i < m.value; ++i) {
                    // Data bytes alternate high and low bytes from successive registers, wrapping
                    // at the end of the map. Example: a value of 3 sends the high and low byte of
                    // `start` and then the high byte of `start + 1`.
                    const std::uint16_t word = registers[(start + i / 2) % RegisterCount];
                    frame.push_back(
                        static_cast<std::uint8_t>(i % 2 == 0 ? word >> 8 : word & 0xFF));
                }
                AppendCrc(frame);
                reply = frame;
            }
            send(now, reply);
            break;
        case Kind::Raw:
            send(now, m.raw);
            break;
    }
}

// Writes due entries in order, and keeps what was not written at the front so a partial write
// resumes where it stopped. It returns false only on EAGAIN.
bool SimulatedInstrument::Impl::FlushOutput(Clock::time_point now) {
    std::lock_guard lock(mutex);
    while (!output.empty() && output.front().at <= now) {
        Bytes& bytes = output.front().bytes;
        const ssize_t n = ::write(master, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return false;
            // Any other write error drops every queued reply, and true is returned so that Run
            // does not wait for POLLOUT.
            output.clear();  // the line is gone
            return true;
        }
        bytes.erase(bytes.begin(), bytes.begin() + n);
        if (bytes.empty())
            output.pop_front();
    }
    return true;
}

SimulatedInstrument::SimulatedInstrument(std::uint8_t address) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.address = address;
    // The master is nonblocking so that reads and writes never stall the thread, and close-on-exec
    // so that child processes do not inherit it.
    d.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (d.master < 0)
        ThrowErrno("posix_openpt");
    ::fcntl(d.master, F_SETFD, FD_CLOEXEC);
    ::fcntl(d.master, F_SETFL, ::fcntl(d.master, F_GETFL) | O_NONBLOCK);
    // The slave side cannot be opened until both calls succeed.
    if (::grantpt(d.master) != 0 || ::unlockpt(d.master) != 0)
        ThrowErrno("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(d.master, name, sizeof name) != 0)
        ThrowErrno("ptsname_r");
    d.slavePath = name;
    // The instrument holds the slave open for its whole life. This is also the descriptor that
    // Exclusive queries.
    d.slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (d.slave < 0)
        ThrowErrno("open slave");
    // Raw from the start: an echoing slave would send every request straight back.
    termios t{};
    if (tcgetattr(d.slave, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        // A known default speed, so Gap and Line have a value before the program sets the line
        // itself.
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        tcsetattr(d.slave, TCSANOW, &t);
    }
    int wake[2];
    // Nonblocking, so Wake never blocks and the drain loop in Run stops on an empty pipe.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        ThrowErrno("pipe2");
    d.wakeRead = wake[0];
    d.wakeWrite = wake[1];
    // Started last, once every descriptor exists. It captures the Impl by reference, which is safe
    // because the unique_ptr keeps the Impl at a fixed address until the destructor.
    d.thread = std::thread([&d] { d.Run(); });
}

SimulatedInstrument::~SimulatedInstrument() {
    // Unplug joins the thread first, so the wake pipe is closed only once nothing polls it.
    Unplug();
    Impl& d = *impl_;
    if (d.wakeRead >= 0)
        ::close(d.wakeRead);
    if (d.wakeWrite >= 0)
        ::close(d.wakeWrite);
}

void SimulatedInstrument::Unplug() {
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        // Set under the lock because Run reads it under the same lock.
        d.stopping = true;
    }
    d.Wake();
    // The join happens before the descriptors close, so the thread never polls a closed
    // descriptor. A second call finds the thread unjoinable and both descriptors at -1, so it does
    // nothing.
    if (d.thread.joinable())
        d.thread.join();
    {
        std::lock_guard lock(d.mutex);
        if (d.master >= 0)
            ::close(d.master);
        if (d.slave >= 0)
            ::close(d.slave);
        d.master = d.slave = -1;
        // With master at -1, any later Send returns at once and Line and Exclusive report nothing.
        d.output.clear();
    }
    d.changed.notify_all();
}

const std::string& SimulatedInstrument::SlavePath() const {
    return impl_->slavePath;
}

std::uint8_t SimulatedInstrument::Address() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->address;
}

void SimulatedInstrument::SetAddress(std::uint8_t address) {
    std::lock_guard lock(impl_->mutex);
    impl_->address = address;
}

void SimulatedInstrument::SetRegister(std::uint16_t reg, std::uint16_t value) {
    std::lock_guard lock(impl_->mutex);
    // Any uint16 index is valid because the map holds 65536 entries.
    impl_->registers[reg] = value;
}

std::uint16_t SimulatedInstrument::Register(std::uint16_t reg) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->registers[reg];
}

void SimulatedInstrument::SetFloat(std::uint16_t reg, float value) {
    std::uint32_t bits;
    // memcpy copies the float's bit pattern without aliasing problems. Example: 1.0f is
    // 0x3F800000, so reg holds 0x0000 and reg + 1 holds 0x3F80.
    std::memcpy(&bits, &value, sizeof bits);
    std::lock_guard lock(impl_->mutex);
    impl_->registers[reg] = static_cast<std::uint16_t>(bits & 0xFFFF);
    // The cast makes reg 0xFFFF wrap its second half around to register 0.
    impl_->registers[static_cast<std::uint16_t>(reg + 1)] = static_cast<std::uint16_t>(bits >> 16);
}

float SimulatedInstrument::Float(std::uint16_t reg) const {
    std::lock_guard lock(impl_->mutex);
    const std::uint32_t bits =
        impl_->registers[reg] |
        static_cast<std::uint32_t>(impl_->registers[static_cast<std::uint16_t>(reg + 1)]) << 16;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SimulatedInstrument::SetText(std::uint16_t reg, const std::string& bytes, int registers) {
    std::lock_guard lock(impl_->mutex);
    auto at = [&](std::size_t i) -> std::uint16_t {
        // Positions past the end of the string read as 0, which pads the remaining registers with
        // zero bytes.
        return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
    };
    // Example: "ABC" over 2 registers stores 0x4241 and then 0x0043. A registers value of 0 or
    // below writes nothing.
    for (int i = 0; i < registers; ++i) {
        impl_->registers[static_cast<std::uint16_t>(reg + i)] =
            static_cast<std::uint16_t>(at(2 * i) | at(2 * i + 1) << 8);
    }
}

std::string SimulatedInstrument::Text(std::uint16_t reg, int registers) const {
    std::lock_guard lock(impl_->mutex);
    std::string text;
    for (int i = 0; i < registers; ++i) {
        const std::uint16_t word = impl_->registers[static_cast<std::uint16_t>(reg + i)];
        // Low byte first, mirroring SetText. The first zero byte ends the text, even in the middle
        // of a register.
        for (const std::uint8_t byte : {word & 0xFF, word >> 8}) {
            if (byte == 0)
                return text;
            text.push_back(static_cast<char>(byte));
        }
    }
    return text;
}

void SimulatedInstrument::MisbehaveNext(const Misbehaviour& m, int exchanges) {
    std::lock_guard lock(impl_->mutex);
    // One queue entry is added per exchange to affect; zero or a negative value adds none.
    for (int i = 0; i < exchanges; ++i)
        impl_->queue.push_back(m);
}

void SimulatedInstrument::MisbehaveOn(std::uint16_t startRegister, Misbehaviour m) {
    std::lock_guard lock(impl_->mutex);
    // Replaces any earlier rule for the same start register.
    impl_->rules[startRegister] = std::move(m);
}

void SimulatedInstrument::SetSilent(bool silent) {
    std::lock_guard lock(impl_->mutex);
    impl_->silent = silent;
}

void SimulatedInstrument::Behave() {
    std::lock_guard lock(impl_->mutex);
    // Registers, recorded frames and output already queued are left as they are.
    impl_->queue.clear();
    impl_->rules.clear();
    impl_->silent = false;
}

void SimulatedInstrument::Send(const Bytes& bytes) {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->master < 0)
            return;
        // Queued as due now, but it still waits behind any paused reply piece queued before it.
        impl_->output.push_back({Clock::now(), bytes});
    }
    impl_->Wake();
}

std::vector<ReceivedFrame> SimulatedInstrument::Frames() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy, so the caller can use it while the thread keeps recording.
    return impl_->frames;
}

std::size_t SimulatedInstrument::FrameCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frames.size();
}

void SimulatedInstrument::ClearFrames() {
    std::lock_guard lock(impl_->mutex);
    impl_->frames.clear();
    // Resetting the exchange count too means WaitForExchanges counts again from 0 after a clear.
    impl_->exchanges = 0;
}

bool SimulatedInstrument::WaitForFrames(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // The predicate is checked under the lock, and CloseFrame notifies after each new frame, so no
    // arrival is missed between the check and the wait.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->frames.size() >= n; });
}

std::size_t SimulatedInstrument::ExchangeCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->exchanges;
}

bool SimulatedInstrument::WaitForExchanges(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->exchanges >= n; });
}

SimulatedInstrument::LineSettings SimulatedInstrument::Line() const {
    LineSettings line;
    termios t{};
    std::lock_guard lock(impl_->mutex);
    // On a pseudo-terminal master, tcgetattr reports the slave's settings.
    if (impl_->master < 0 || tcgetattr(impl_->master, &t) != 0)
        return line;
    line.speed = SpeedOf(cfgetospeed(&t));
    line.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    switch (t.c_cflag & CSIZE) {
        case CS5:
            line.dataBits = 5;
            break;
        case CS6:
            line.dataBits = 6;
            break;
        case CS7:
            line.dataBits = 7;
            break;
        default:
            line.dataBits = 8;
    }
    // Linux clears PARENB on a pseudo-terminal but keeps PARODD and CMSPAR, so those decide.
    if (t.c_cflag & CMSPAR) {
        // CMSPAR selects sticky parity; PARODD then picks mark ('M') over space ('S').
        line.parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    } else if (t.c_cflag & PARODD) {
        line.parity = 'O';
    } else {
        line.parity = (t.c_cflag & PARENB) ? 'E' : 'N';
    }
    return line;
}

std::optional<bool> SimulatedInstrument::Exclusive() const {
    std::lock_guard lock(impl_->mutex);
    int exclusive = 0;
    // nullopt when the instrument is unplugged or the ioctl fails.
    if (impl_->slave < 0 || ::ioctl(impl_->slave, TIOCGEXCL, &exclusive) != 0)
        return std::nullopt;
    return exclusive != 0;
}

std::vector<std::string> SimulatedInstrument::FramesHex() const {
    std::vector<std::string> hex;
    // Goes through Frames, so the lock is not held while the strings are formatted.
    for (const ReceivedFrame& frame : Frames())
        hex.push_back(Hex(frame.bytes));
    return hex;
}

std::string SimulatedInstrument::Hex(const Bytes& bytes) {
    std::string text;
    // Room for two hex digits and the terminating null.
    char pair[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Upper-case and zero-padded, with single spaces between bytes; no bytes give an empty
        // string.
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        if (i > 0)
            text.push_back(' ');
        text += pair;
    }
    return text;
}

Bytes SimulatedInstrument::FromHex(const std::string& hex) {
    Bytes bytes;
    int high = -1;
    // Any character that is not a hex digit, such as a space, is skipped. A trailing unpaired
    // digit is dropped. Example: "01 0a3" gives 0x01 and 0x0A.
    for (const char c : hex) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

PortFolder::PortFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tune-ports-XXXXXX").string();
    // mkdtemp replaces the X characters in place and creates the directory with a unique name, so
    // the string must be writable.
    if (::mkdtemp(pattern.data()) == nullptr)
        ThrowErrno("mkdtemp");
    configHome_ = pattern;
    std::filesystem::create_directories(configHome_ + "/tune/ports");
    // Remembers whether the variable was set at all, so the destructor can tell a previous value
    // from none.
    if (const char* previous = ::getenv("XDG_CONFIG_HOME"))
        previous_ = previous;
    ::setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
}

PortFolder::~PortFolder() {
    if (previous_) {
        ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(configHome_, ignored);
}

void PortFolder::Link(int comNumber, const std::string& target) {
    // The old entry is removed first because symlink fails on a path that already exists. Example:
    // Link(3, path) creates <ConfigHome>/tune/ports/COM3.
    Unlink(comNumber);
    const std::string entry = configHome_ + "/tune/ports/COM" + std::to_string(comNumber);
    if (::symlink(target.c_str(), entry.c_str()) != 0)
        ThrowErrno("symlink");
}

void PortFolder::Unlink(int comNumber) {
    // The unlink result is ignored, so unlinking an entry that does not exist does nothing.
    const std::string entry = configHome_ + "/tune/ports/COM" + std::to_string(comNumber);
    ::unlink(entry.c_str());
}

const std::string& PortFolder::ConfigHome() const {
    return configHome_;
}

}  // namespace sim
