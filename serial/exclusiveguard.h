// The guardian of a port's exclusive mark: a child process that clears TIOCEXCL once the program
// has closed the port or ended, however it ended.
#pragma once

#include <sys/types.h>

class TExclusiveGuard {
public:
    TExclusiveGuard() = default;
    TExclusiveGuard(const TExclusiveGuard&) = delete;
    TExclusiveGuard& operator=(const TExclusiveGuard&) = delete;

    // Starts the guardian over the open, marked port and returns once it stands on its own.
    // Without one (no pipe, no fork) the port still works; only a crash would leave it marked.
    void Start(int port);
    // Ends the guardian and waits for it; true when it cleared the mark.
    bool Stop();

private:
    pid_t guardian_ = -1;
    int pipe_ = -1;  // write end; its closing tells the guardian to go
};
