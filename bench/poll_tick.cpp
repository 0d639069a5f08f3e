// The cost of one readings-page poll tick against the simulated instrument answering at once:
// the window polls every 100 ms, so a tick's wall time says how much of the period it fills and
// its CPU time (the GUI thread's) how much of one core the poll takes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/application.h"
#include "support/simulated_instrument.h"
#include "window/mainform.h"

namespace {

constexpr double PollPeriodSeconds = 0.100;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TfrmMain* window = nullptr;

void BM_ReadingsTick(benchmark::State& state) {
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        window->TimerDataTxtRd(nullptr);
    }
    const double cpuPerTick =
        (ThreadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["cpu_share_pct"] = cpuPerTick / PollPeriodSeconds * 100.0;
    if (!window->lblErrors->text().isEmpty()) {
        state.SkipWithError("a request of the tick failed");
    }
}
// The tick mostly waits on the line: iterations are chosen by wall time, CPU time is reported
// beside it.
BENCHMARK(BM_ReadingsTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    sim::PortFolder ports;
    sim::SimulatedInstrument instrument{1};
    instrument.SetText(0x0007, "12.345", 3);
    ports.Link(1, instrument.SlavePath());

    QTemporaryDir settings;
    Application()->ExeName = settings.filePath(QStringLiteral("tune"));
    QFile ini(settings.filePath(QStringLiteral("tune.ini")));
    if (!settings.isValid() || !ini.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write the settings file\n");
        return 1;
    }
    ini.write("[COMP]\nPortNumber=0\n[DEVS]\nDeviceNumber=1\n");
    ini.close();

    auto form = std::make_unique<TfrmMain>();
    form->ActionStart->Execute();
    if (form->Adapter == nullptr) {
        std::fprintf(stderr, "Start did not open COM1\n");
        return 1;
    }
    window = form.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    form->close();
    return 0;
}
