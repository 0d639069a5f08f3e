// The guardian of a port's exclusive mark: a child process that clears TIOCEXCL once the program
// has closed the port or ended, however it ended.
#pragma once

#include <sys/types.h>

class TExclusiveGuard {
public:
    TExclusiveGuard() = default;
    ~TExclusiveGuard();  // ends a guardian still standing
    TExclusiveGuard(const TExclusiveGuard&) = delete;
    TExclusiveGuard& operator=(const TExclusiveGuard&) = delete;

    // Starts the guardian over the open port; true once it stands on its own, holding nothing of
    // the program's but the port. Only then may the port be marked: without a guardian (no
    // socket, no fork, a guardian that does not come up in time) nothing would clear the mark
    // after a crash. Returns within ReadyWithinMs, whatever the child does.
    bool Start(int port);
    // Ends the guardian and waits for it; true when it cleared the mark. A guardian that has not
    // gone within StopWithinMs (stopped, stuck) is killed and reaped: the mark is then the
    // caller's to clear. A guardian whose end Ended already reported is killed and reaped at
    // once, and Stop returns false.
    bool Stop();

    // Readable once the guardian has ended, for the program's event loop to watch; -1 while
    // none stands, and once Ended has reported its end.
    int EndDescriptor() const { return channel_; }
    // True when the guardian that stood has ended without being asked (killed, crashed), or its
    // socket failed; the mark it stood for is then the caller's to clear. Never waits: the
    // guardian is reaped here where it can be at once, else by Stop (the destructor's too). The
    // program's end of the socket is closed either way, so a guardian that still stands goes by
    // itself.
    bool Ended();

    static constexpr int ReadyWithinMs = 2000;
    static constexpr int StopWithinMs = 2000;

private:
    void Release();

    pid_t guardian_ = -1;  // until reaped, also after Ended
    // The program's end of a socket pair with the guardian: the guardian goes when this end
    // shuts down or closes, and it reads end of file here once the guardian has gone.
    int channel_ = -1;
};
