// Counts the allocations made on the calling thread while a scope is open, by replacing the
// program's global operator new. Linking a program that uses this header brings the
// replacement in; programs that never name it keep the usual allocator.
#pragma once

namespace allocation {

// Allocations counted so far on this thread.
long Count();
void Reset();

// Counts this thread's allocations while it lives.
class Counting {
public:
    Counting();
    ~Counting();
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
};

}  // namespace allocation
