// The cost of the readings page against the simulated instrument answering at once. The window
// polls every 100 ms, so a tick's wall time says how much of the period it fills and its CPU time
// (the GUI thread's) how much of one core the poll takes. Measured twice: the tick alone, called
// directly, and the whole program on the page: the window shown, its own timer ticking, and every
// event handled as the message loop handles it, painting included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/action.h"
#include "platform/application.h"
#include "platform/speedbutton.h"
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
sim::SimulatedInstrument* instrument = nullptr;

// A control or action of the window by its object name; the benchmark cannot run without it.
template <class T>
T& Named(const char* name) {
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        std::fprintf(stderr, "the window has no %s\n", name);
        std::exit(1);
    }
    return *child;
}

void BM_ReadingsTick(benchmark::State& state) {
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        window->TimerDataTxtRd(nullptr);
    }
    const double cpuPerTick =
        (ThreadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["cpu_share_pct"] = cpuPerTick / PollPeriodSeconds * 100.0;
    if (!Named<QLabel>("lblErrors").text().isEmpty()) {
        state.SkipWithError("a request of the tick failed");
    }
}
// The tick mostly waits on the line: iterations are chosen by wall time, CPU time is reported
// beside it.
BENCHMARK(BM_ReadingsTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One iteration is one period of the page's own poll: the message loop runs until the instrument
// has answered the next tick's three requests, handling the paint events of the tick before on
// the way. A steady instrument changes nothing on the page, so nothing should be repainted.
void BM_ReadingsPageShown(benchmark::State& state) {
    window->show();
    while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    Named<TSpeedButton>("sbData").click();
    const auto oneTick = [] {
        const std::size_t target = instrument->ExchangeCount() + 3;
        while (instrument->ExchangeCount() < target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };
    // The first ticks change the page from the form's look to the instrument's.
    oneTick();
    oneTick();

    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        oneTick();
    }
    const double cpuPerTick =
        (ThreadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["cpu_per_tick_us"] = cpuPerTick * 1e6;
    state.counters["cpu_share_pct"] = cpuPerTick / PollPeriodSeconds * 100.0;
    Named<TAction>("ActionStop").Execute();
    if (!Named<QLabel>("lblErrors").text().isEmpty()) {
        state.SkipWithError("a request of the poll failed");
    }
}
// Each iteration waits for the next 100 ms tick: a fixed count keeps the run short and the same.
BENCHMARK(BM_ReadingsPageShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    sim::PortFolder ports;
    sim::SimulatedInstrument simulated{1};
    simulated.SetText(0x0007, "12.345", 3);
    ports.Link(1, simulated.SlavePath());
    instrument = &simulated;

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
    window = form.get();
    Named<TAction>("ActionStart").Execute();
    if (form->GetAdapter() == nullptr) {
        std::fprintf(stderr, "Start did not open COM1\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    instrument = nullptr;
    form->close();
    return 0;
}
