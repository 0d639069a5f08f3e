// A serial port on POSIX termios with the meaning the link expects of a Windows COM port:
// exclusive open by name, raw 8-bit line, Windows codes for parity and stop bits, read time-outs
// with the Windows interval/total meaning, a write that returns once the bytes have left.
//
// TCommPort owns one file descriptor. It never throws and never blocks past its time-outs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/exclusiveguard.h"

// Read time-outs in the Windows sense, all in milliseconds; 0 means "not used".
struct TCommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;  // longest pause between two bytes, after the first
    std::uint32_t ReadTotalTimeoutMultiplier = 0;   // per requested byte
    std::uint32_t ReadTotalTimeoutConstant = 0;     // plus this, from the start of the read
    std::uint32_t WriteTotalTimeoutMultiplier = 0;  // kept only: writes have their own deadline
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

// Line settings with the Windows codes.
struct TCommState {
    std::uint32_t BaudRate = 9600;  // bit/s
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
    bool DtrOn = true;
    bool RtsOn = true;
    bool ParityCheck = false;
};

class TCommPort {
public:
    TCommPort() = default;
    ~TCommPort();  // closes a port still open
    TCommPort(const TCommPort&) = delete;
    TCommPort& operator=(const TCommPort&) = delete;

    // The device behind a Windows port name "COMn" (n = 1..999, as the link builds it): the entry
    // $XDG_CONFIG_HOME/tune/ports/COMn (default ~/.config/tune/ports/COMn) when it exists,
    // /dev/ttyS<n-1> otherwise. Any other name is returned as it stands.
    static std::string DevicePath(const std::string& portName);

    // Opens the port exclusively in raw mode; false when it does not exist, is held or refused.
    // Exclusive against programs that lock the port (flock or TIOCEXCL), for as long as this
    // program holds it: the mark goes with the program, however it ends. Where no guardian can
    // stand for the mark, the port is locked with flock alone.
    bool Open(const std::string& portName);
    bool IsOpen() const { return fd_ >= 0; }
    // false when no port was open or closing failed.
    bool Close();

    bool GetTimeouts(TCommTimeouts& timeouts) const;
    bool SetTimeouts(const TCommTimeouts& timeouts);
    bool GetState(TCommState& state) const;
    // Fails, changing nothing, for settings Linux cannot make (an unknown speed, 2 stop bits with
    // 5 data bits). One and a half stop bits with 6 to 8 data bits are sent as two.
    bool SetState(const TCommState& state);

    // Drops whatever has arrived and not been read.
    bool PurgeInput();
    // Writes all bytes and waits until they have left the output queue, within a deadline from
    // the byte count and the speed; returns how many bytes went out.
    std::size_t Write(const std::uint8_t* data, std::size_t length);
    // Reads up to length bytes, ending as the read time-outs say; returns how many arrived.
    std::size_t Read(std::uint8_t* data, std::size_t length);

    int Descriptor() const { return fd_; }

    // Readable once the guardian standing for the port's mark has ended on its own (killed,
    // crashed), for the program's event loop to watch; -1 while none stands. The mark would then
    // outlive the program, so the watcher calls ClearMarkIfGuardianEnded.
    int GuardianDescriptor() const { return guard_.EndDescriptor(); }
    // Where the guardian has ended without being asked: clears the mark, so that the port is held
    // from then on as where no guardian could start, by flock alone, and closes the descriptor
    // above. True when it had ended. Never waits: a guardian that cannot be reaped yet is reaped
    // by Close.
    bool ClearMarkIfGuardianEnded();

private:
    int fd_ = -1;
    TExclusiveGuard guard_;
    bool marked_ = false;  // TIOCEXCL set by this port, with its guardian standing
    TCommTimeouts timeouts_{};
    TCommState state_{};
};
