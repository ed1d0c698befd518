// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's window on the real clock, on whatever display Qt is given
// (the benchmark script runs it under Xvfb): seconds per generation of a
// continuous run, the share of a core while running and while held, and the
// time of a group-view repaint at tick 599. With --beside-a-study the
// convergence view is open beside it with a study running on every CPU but
// one, and the shares are of the window's thread alone. The window is driven only
// through its buttons; generations are timed from outside the product, by
// the reseed at the start of each generation's set-up.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Clock.h"
#include "ConvergenceView.h"
#include "RandomSource.h"
#include "TimelineBox.h"
#include "WindowServices.h"
#include "ZELcalculationform.h"

namespace {

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool besideAStudy = false;

// Of the process, or beside a study of the window's thread, which runs the
// benchmark's timer.
double CpuSeconds()
{
    timespec ts {};
    clock_gettime(besideAStudy ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The program's generator, noting when each generation's set-up reseeds it.
class ObservedRandom final : public RandomSource
{
public:
    double Next() override { return inner_.Next(); }
    void Reseed() override
    {
        reseeds.push_back(Now());
        inner_.Reseed();
    }
    std::vector<double> reseeds;

private:
    ClockSeededRandom inner_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int generations = 6;
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]) == "--beside-a-study")
            besideAStudy = true;
        else
            generations = std::max(2, std::atoi(argv[k]));
    }
    MonotonicClock clock;
    ObservedRandom random;
    ZELcalculationform form(clock, random);
    WindowServices::SetEndProgramAction([] { QCoreApplication::exit(0); });
    form.Form_Load();
    form.show();
    ConvergenceView view;
    if (besideAStudy) {
        form.SetRunWatcher(&view.Watcher());
        view.runsBox->setValue(1000);
        view.generationsBox->setValue(view.generationsBox->maximum());
        view.ShowBeside(form);
        view.StartStudy(1);
    }

    enum class Phase { Running, Held, GroupView, Done } phase = Phase::Running;
    double cpuStart = 0.0;
    double wallStart = 0.0;
    double runningShare = 0.0;
    double heldShare = 0.0;
    double repaintMs = -1.0;
    double groupClickAt = 0.0;
    double paintStartMs = -1.0;
    bool awaitingPaint = false;

    // Notices the chart's first paint after the group-view click; the
    // zero-interval timer then fires once that paint is done.
    struct PaintWatch : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && onPaint)
                onPaint();
            return false;
        }
    } watch;
    form.timelineBox->installEventFilter(&watch);
    watch.onPaint = [&] {
        if (!awaitingPaint)
            return;
        awaitingPaint = false;
        paintStartMs = (Now() - groupClickAt) * 1000.0;
        QTimer::singleShot(0, [&] { repaintMs = (Now() - groupClickAt) * 1000.0; });
    };

    QTimer driver;
    // Coarse while measuring, so as not to wake the run loop; fine for tick 599.
    driver.setInterval(100);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const double wall = Now();
        switch (phase) {
        case Phase::Running:
            if (static_cast<int>(random.reseeds.size()) == 2 && cpuStart == 0.0) {
                cpuStart = CpuSeconds();
                wallStart = wall;
            }
            if (static_cast<int>(random.reseeds.size()) == generations + 1) {
                runningShare = (CpuSeconds() - cpuStart) / (wall - wallStart);
                form.cmdPause->click();
                cpuStart = CpuSeconds();
                wallStart = wall;
                phase = Phase::Held;
            }
            break;
        case Phase::Held:
            if (wall - wallStart >= 5.0) {
                heldShare = (CpuSeconds() - cpuStart) / (wall - wallStart);
                form.cmdPause->click();
                driver.setInterval(1);
                phase = Phase::GroupView;
            }
            break;
        case Phase::GroupView:
            if (form.t == 599 && form.PauseTime == ZELcalculationform::TickWait && repaintMs < 0.0
                && !awaitingPaint) {
                awaitingPaint = true;
                QTimer::singleShot(0, [&] {
                    groupClickAt = Now();
                    form.cmdNGroups->click();
                });
            }
            if (repaintMs >= 0.0) {
                phase = Phase::Done;
                form.cmdQuit->click();
            }
            break;
        case Phase::Done:
            break;
        }
    });
    driver.start();
    QTimer::singleShot(200, [&] { form.cmdRun->click(); });
    app.exec();
    // The window has unloaded: the run loop has returned into app.exec().

    std::vector<double> perGeneration;
    for (std::size_t i = 2; i < random.reseeds.size()
         && perGeneration.size() < static_cast<std::size_t>(generations - 1);
         ++i)
        perGeneration.push_back(random.reseeds[i] - random.reseeds[i - 1]);
    double sum = 0.0;
    for (double s : perGeneration)
        sum += s;
    std::printf("seconds per generation: mean %.4f, min %.4f, max %.4f over %zu generations\n",
        sum / static_cast<double>(perGeneration.size()),
        *std::min_element(perGeneration.begin(), perGeneration.end()),
        *std::max_element(perGeneration.begin(), perGeneration.end()), perGeneration.size());
    if (besideAStudy)
        std::printf("beside a study of %u threads, %llu runs finished; shares of the window's "
                    "thread\n",
            WindowStudy::Threads(), static_cast<unsigned long long>(view.StudyPart().RunsDone()));
    std::printf("share of a core while running: %.2f %%\n", runningShare * 100.0);
    std::printf("share of a core while held: %.2f %%\n", heldShare * 100.0);
    std::printf("group-view repaint at tick 599: %.2f ms (the chart's paint began after %.2f ms)\n",
        repaintMs, paintStartMs);
    return 0;
}
