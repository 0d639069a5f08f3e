/*
 * Replaces the global operator new and delete with malloc and free. While a Counting object lives
 * on a thread, each allocation made on that thread adds one to that thread's count.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread: the simulated instrument allocates on its own thread meanwhile.
thread_local bool counting = false;
thread_local long allocations = 0;

void* Allocate(std::size_t size) {
    if (counting)
        ++allocations;
    // A zero-byte request is made as one byte, so a null from malloc always means a real failure
    // and is reported as bad_alloc.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

namespace allocation {

long Count() {
    return allocations;
}
void Reset() {
    allocations = 0;
}
Counting::Counting() {
    counting = true;
}
Counting::~Counting() {
    counting = false;
}

}  // namespace allocation

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
