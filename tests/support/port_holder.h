// A program other than the test that holds the port through TCommPort, for the tests of exclusive
// use: the test binary itself, started again with --hold-port under a name of its own for each
// holder, so that a signal sent by that name reaches no one else's processes. It can be made to
// run where some system calls fail, as on older kernels, in containers that refuse them, or at
// the user's process limit.
//
// A test binary that starts holders hands its arguments to HoldPort from its main when the first
// one is --hold-port:
//
//     if (argc == 4 && std::strcmp(argv[1], "--hold-port") == 0)
//         return sim::HoldPort(argv[2], argv[3]);
#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>

namespace sim {

// What the holding program is made to run without.
enum class Refusal {
    None,
    CloseRange,            // close_range fails: a kernel before 5.9, a strict container
    CloseRangeAndListing,  // nor can /proc/self/fd be listed
    Fork,                  // fork fails with EAGAIN: the user's process limit is reached
    GuardianNeverStands,   // the guardian's first call never returns
};

// The name each refusal goes by on the holder's command line, in the order of Refusal.
extern const char* const RefusalNames[5];

void PrintTo(Refusal refusal, std::ostream* os);

// The holding program: opens the port, says 'o' (or 'f', or 'n' where it cannot be made to run
// as asked) on its standard output and waits for a command on its standard input. 'c' closes
// the port, says 'd' and ends; anything else, or the input closing, ends the program with the
// port still open, as a program does that loses its display (Qt ends it through exit()). While
// it waits it watches the port's guardian as the window's event loop does, and says 'g' when it
// saw the guardian end on its own.
int HoldPort(const char* portName, const char* refusalName);

// The holding program on COM1, in a process group of its own as a job started from a shell is,
// started through a link of a unique name in a folder of its own, so that it carries that name.
class Holder {
public:
    explicit Holder(Refusal refusal = Refusal::None);
    ~Holder();  // kills a program still running
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    pid_t Pid() const { return pid_; }
    const std::string& Name() const { return name_; }
    void Send(char command);
    // The program's next answer, 0 when none came within a time no open may take.
    char Answer();
    // Waits for the program's end.
    void Reap();

private:
    std::string folder_;
    std::string name_;
    std::string link_;
    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

}  // namespace sim
