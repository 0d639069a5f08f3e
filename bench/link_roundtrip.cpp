// One read of the reading text (3 registers from 0x0007) against the simulated instrument on a
// pseudo-terminal: the link's ReadRegisters beside libmodbus's modbus_read_registers.
//
// Both wait mostly for the instrument's thread to wake up, which the scheduler makes noisy from
// one moment to the next. So the two are measured in pairs, one link read and then one libmodbus
// read, each timed on its own: whatever disturbs the machine disturbs both halves of a pair
// alike. Both talk to the same instrument, so that one thread of the instrument serves both
// alike; libmodbus opens the port first, as it takes no lock that would keep the link out.
//
// The figure is the median of the pairs' own ratios (link / libmodbus), with their interquartile
// range. The ratio of the two sides' medians is printed beside it, but it is the less steady of
// the two on a busy machine: each side's times gather around more than one value, and each
// median may fall by chance on another of them.
#include <modbus.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "link/adapter.h"
#include "support/allocation_counter.h"
#include "support/link_on_com1.h"
#include "support/simulated_instrument.h"

namespace {

constexpr int Pairs = 2000;
// Untimed pairs first, so that neither side pays for the first wake-ups of its instrument.
constexpr int WarmUpPairs = 100;

sim::SimulatedInstrument* instrument = nullptr;

struct Summary {
    double link = 0;       // median µs per read
    double libmodbus = 0;  // median µs per read
    double ratio = 0;      // median of the pairs' ratios
    double ratioLow = 0;   // their 25th percentile
    double ratioHigh = 0;  // their 75th percentile
    double allocations = 0;
    bool valid = false;
};
Summary summary;

double Quantile(std::vector<double> values, double q) {
    const auto at = values.begin() + std::lround(q * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

double Microseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void LinkAgainstLibmodbus(benchmark::State& state) {
    modbus_t* ctx = modbus_new_rtu(instrument->SlavePath().c_str(), 19200, 'N', 8, 1);
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus did not connect");
        if (ctx)
            modbus_free(ctx);
        return;
    }
    modbus_set_slave(ctx, 1);
    CAdapter link;
    if (!OpenOnCom1(link)) {
        state.SkipWithError("COM1 did not open");
        modbus_close(ctx);
        modbus_free(ctx);
        return;
    }

    std::uint16_t ours[3];
    std::uint16_t theirs[3];
    bool failed = false;
    auto pair = [&](std::chrono::steady_clock::duration& linkTime,
                    std::chrono::steady_clock::duration& libmodbusTime) {
        const auto start = std::chrono::steady_clock::now();
        TLinkResult result;
        {
            allocation::Counting counting;
            result = link.ReadRegisters(1, 0x0007, 3, ours);
        }
        const auto between = std::chrono::steady_clock::now();
        const int read = modbus_read_registers(ctx, 0x0007, 3, theirs);
        const auto end = std::chrono::steady_clock::now();
        failed = failed || result != 0 || read != 3;
        linkTime = between - start;
        libmodbusTime = end - between;
    };

    std::chrono::steady_clock::duration linkTime{};
    std::chrono::steady_clock::duration libmodbusTime{};
    for (int i = 0; i < WarmUpPairs; ++i)
        pair(linkTime, libmodbusTime);
    std::vector<double> linkTimes;
    std::vector<double> libmodbusTimes;
    std::vector<double> ratios;
    linkTimes.reserve(Pairs);
    libmodbusTimes.reserve(Pairs);
    ratios.reserve(Pairs);
    allocation::Reset();
    while (state.KeepRunning()) {
        pair(linkTime, libmodbusTime);
        state.SetIterationTime(std::chrono::duration<double>(linkTime + libmodbusTime).count());
        linkTimes.push_back(Microseconds(linkTime));
        libmodbusTimes.push_back(Microseconds(libmodbusTime));
        ratios.push_back(linkTimes.back() / libmodbusTimes.back());
        benchmark::DoNotOptimize(ours);
        benchmark::DoNotOptimize(theirs);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    link.ClosePort();
    if (failed) {
        state.SkipWithError("a read failed");
        return;
    }

    summary.link = Quantile(linkTimes, 0.5);
    summary.libmodbus = Quantile(libmodbusTimes, 0.5);
    summary.ratio = Quantile(ratios, 0.5);
    summary.ratioLow = Quantile(ratios, 0.25);
    summary.ratioHigh = Quantile(ratios, 0.75);
    summary.allocations = static_cast<double>(allocation::Count()) / ratios.size();
    summary.valid = true;
    state.counters["link_us"] = summary.link;
    state.counters["libmodbus_us"] = summary.libmodbus;
    state.counters["ratio"] = summary.ratio;
    state.counters["allocs/request"] = summary.allocations;
}

BENCHMARK(LinkAgainstLibmodbus)->Iterations(Pairs)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    sim::SimulatedInstrument simulated{1};
    simulated.SetText(0x0007, "123456", 3);
    sim::PortFolder ports;
    ports.Link(1, simulated.SlavePath());
    instrument = &simulated;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (summary.valid) {
        std::printf(
            "ratio link / libmodbus, median of %d pairs: %.3f (interquartile %.3f-%.3f); "
            "median per read: link %.1f us, libmodbus %.1f us (their ratio %.3f); "
            "%.0f allocations per request\n",
            Pairs, summary.ratio, summary.ratioLow, summary.ratioHigh, summary.link,
            summary.libmodbus, summary.link / summary.libmodbus, summary.allocations);
    }
    return 0;
}
