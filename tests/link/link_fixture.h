// A CAdapter on COM1, linked through a temporary port folder to the simulated instrument.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "link/adapter.h"
#include "support/link_on_com1.h"
#include "support/simulated_instrument.h"

using namespace std::chrono_literals;

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ports.Link(1, instrument.SlavePath());
        ASSERT_TRUE(OpenOnCom1(link));
    }
    void TearDown() override { link.ClosePort(); }

    static sim::Bytes Hex(const std::string& hex) { return sim::SimulatedInstrument::FromHex(hex); }
    static std::string Hex(const sim::Bytes& bytes) { return sim::SimulatedInstrument::Hex(bytes); }

    // Every frame the instrument took in since the last ClearFrames.
    std::vector<std::string> Frames() const { return instrument.FramesHex(); }

    sim::PortFolder ports;
    sim::SimulatedInstrument instrument{1};
    CAdapter link;
};

// Wall time of one call.
template <typename F>
std::chrono::milliseconds Elapsed(F&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}
