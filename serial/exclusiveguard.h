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
    // the program's but the port. Only then may the port be marked: without a guardian (no pipe,
    // no fork, a guardian that does not come up in time) nothing would clear the mark after a
    // crash. Returns within ReadyWithinMs, whatever the child does.
    bool Start(int port);
    // Ends the guardian and waits for it; true when it cleared the mark.
    bool Stop();

    static constexpr int ReadyWithinMs = 2000;

private:
    pid_t guardian_ = -1;
    int pipe_ = -1;  // write end; its closing tells the guardian to go
};
