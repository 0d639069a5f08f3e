// A request allocates nothing: the window polls three requests every 100 ms for hours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "link_fixture.h"

namespace {

// Counted on the calling thread only: the simulated instrument allocates on its own.
thread_local bool counting = false;
thread_local long allocations = 0;

void* Allocate(std::size_t size) {
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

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

namespace {

using Allocation = LinkFixture;

TEST_F(Allocation, RequestsAllocateNothingWhateverTheirEnd) {
    std::uint16_t words[10] = {};
    ASSERT_EQ(link.ReadRegisters(1, 0x0007, 3, words), 0);
    instrument.MisbehaveNext({.kind = sim::Misbehaviour::Kind::FlipCrcBit});
    instrument.MisbehaveNext({.kind = sim::Misbehaviour::Kind::CutAfter, .count = 5});
    instrument.MisbehaveOn(0x0B00, {.kind = sim::Misbehaviour::Kind::Silent});

    counting = true;
    TLinkResult results[8];
    for (int round = 0; round < 2; ++round) {
        results[0] = link.ReadRegisters(1, 0x0007, 3, words);
        results[1] = link.WriteRegisters(1, 0x0A00, 2, words);
        results[2] = link.ReadRegisters(1, 0x0A00, 2, words);
    }
    results[3] = link.ReadRegisters(1, 0x0B00, 10, words);
    results[4] = link.ReadRegisters(1, 0x0007, 0, words);
    link.Connected = 0;
    results[5] = link.ReadRegisters(1, 0x0007, 3, words);
    link.Connected = 1;
    counting = false;

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(results[3], ecNoAnswer);
    EXPECT_EQ(results[4], ecBadCount);
    EXPECT_EQ(results[5], ecNotConnected);
    EXPECT_EQ(instrument.FrameCount(), 8u);
}

TEST(AllocationCounter, SeesAnAllocation) {
    counting = true;
    auto* p = new int(7);
    counting = false;
    delete p;
    EXPECT_EQ(allocations, 1);
    allocations = 0;
}

}  // namespace
