// A request allocates nothing: the window polls three requests every 100 ms for hours.
#include <gtest/gtest.h>

#include "link_fixture.h"
#include "support/allocation_counter.h"

namespace {

using Allocation = LinkFixture;

TEST_F(Allocation, RequestsAllocateNothingWhateverTheirEnd) {
    std::uint16_t words[10] = {};
    // Done before the counter is reset, so whatever this first request allocates is not counted;
    // it also sends the first of the eight frames counted at the end.
    ASSERT_EQ(link.ReadRegisters(1, 0x0007, 3, words), 0);
    // The queued misbehaviours give the counted requests a flipped CRC bit, a reply cut after five
    // bytes and a silent address, so error paths are counted as well as the good ones.
    instrument.MisbehaveNext({.kind = sim::Misbehaviour::Kind::FlipCrcBit});
    instrument.MisbehaveNext({.kind = sim::Misbehaviour::Kind::CutAfter, .count = 5});
    instrument.MisbehaveOn(0x0B00, {.kind = sim::Misbehaviour::Kind::Silent});

    allocation::Reset();
    TLinkResult results[8];
    {
        allocation::Counting counting;
        for (int round = 0; round < 2; ++round) {
            results[0] = link.ReadRegisters(1, 0x0007, 3, words);
            results[1] = link.WriteRegisters(1, 0x0A00, 2, words);
            results[2] = link.ReadRegisters(1, 0x0A00, 2, words);
        }
        results[3] = link.ReadRegisters(1, 0x0B00, 10, words);
        results[4] = link.ReadRegisters(1, 0x0007, 0, words);
        // With Connected cleared, the request fails before any frame goes out.
        link.Connected = 0;
        results[5] = link.ReadRegisters(1, 0x0007, 3, words);
        link.Connected = 1;
    }

    EXPECT_EQ(allocation::Count(), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(results[3], ecNoAnswer);
    EXPECT_EQ(results[4], ecBadCount);
    EXPECT_EQ(results[5], ecNotConnected);
    // Eight frames in all: one from the read before counting, six from the two rounds and one to
    // the silent 0x0B00; the zero-count and unconnected requests send none.
    EXPECT_EQ(instrument.FrameCount(), 8u);
}

// Checks the counter itself, so that a zero above means nothing was allocated rather than nothing
// was seen.
TEST(AllocationCounter, SeesAnAllocation) {
    allocation::Reset();
    // Through a volatile pointer, so the optimiser cannot drop the new and delete pair.
    static int* volatile escaped = nullptr;
    {
        allocation::Counting counting;
        escaped = new int(7);
    }
    // Deleted outside the counting scope, so only the one new is counted.
    delete escaped;
    EXPECT_EQ(allocation::Count(), 1);
}

}  // namespace
