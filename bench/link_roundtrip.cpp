// One read of the reading text (3 registers from 0x0007) against the simulated instrument on a
// pseudo-terminal: the link's ReadRegisters, and libmodbus's modbus_read_registers in the same
// run. Prints the ratio of the two times (ours / libmodbus's) and the link's allocations per
// request.
#include <modbus.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "support/allocation_counter.h"
#include "support/link_on_com1.h"
#include "support/simulated_instrument.h"

namespace {

sim::SimulatedInstrument* instrument = nullptr;

void LinkReadRegisters(benchmark::State& state) {
    CAdapter link;
    if (!OpenOnCom1(link)) {
        state.SkipWithError("COM1 did not open");
        return;
    }
    std::uint16_t words[3];
    allocation::Reset();
    for (auto _ : state) {
        TLinkResult result;
        {
            allocation::Counting counting;
            result = link.ReadRegisters(1, 0x0007, 3, words);
        }
        if (result != 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(words);
    }
    state.counters["allocs/request"] = benchmark::Counter(static_cast<double>(allocation::Count()),
                                                          benchmark::Counter::kAvgIterations);
    link.ClosePort();
}

void LibmodbusReadRegisters(benchmark::State& state) {
    modbus_t* ctx = modbus_new_rtu(instrument->SlavePath().c_str(), 19200, 'N', 8, 1);
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus did not connect");
        if (ctx)
            modbus_free(ctx);
        return;
    }
    modbus_set_slave(ctx, 1);
    std::uint16_t words[3];
    for (auto _ : state) {
        if (modbus_read_registers(ctx, 0x0007, 3, words) != 3) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(words);
    }
    modbus_close(ctx);
    modbus_free(ctx);
}

// Both wait mostly for the instrument's thread to wake up, which the scheduler makes noisy:
// repetitions of the two are interleaved (see main) and the ratio compares their medians.
BENCHMARK(LinkReadRegisters)->UseRealTime()->Repetitions(12)->MinTime(0.1);
BENCHMARK(LibmodbusReadRegisters)->UseRealTime()->Repetitions(12)->MinTime(0.1);

// Keeps each benchmark's median real time per iteration, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!run.error_occurred && (median || single)) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    sim::SimulatedInstrument simulated{1};
    simulated.SetText(0x0007, "123456", 3);
    sim::PortFolder ports;
    ports.Link(1, simulated.SlavePath());
    instrument = &simulated;

    // Interleaved repetitions, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, aggregates});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    argc = count;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ours = reporter.times.find("LinkReadRegisters");
    const auto theirs = reporter.times.find("LibmodbusReadRegisters");
    if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0) {
        std::printf(
            "median per read: link %.1f us, libmodbus %.1f us; ratio link / libmodbus %.3f\n",
            ours->second / 1000, theirs->second / 1000, ours->second / theirs->second);
    }
    return 0;
}
