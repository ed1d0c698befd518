// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowStudy.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Study.h"
#include "UsableCpus.h"

namespace {

// Lowers the calling thread's priority, once a thread: Linux's idle
// policy, under which the thread runs only on a CPU nothing else wants and
// gives way at once to a waking window thread, and the nice value for
// whatever reads it. Threads started from a lowered one inherit both; each
// worker also lowers itself on its first generation, wherever it was
// started from.
void LowerThisThread()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // Best effort: a thread that may not be lowered runs as it is.
#ifdef SCHED_IDLE
    const sched_param parameters {};
    static_cast<void>(pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters));
#endif
    static_cast<void>(
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WindowStudy::NiceValue));
}

} // namespace

// Tells the window's thread the study's progress, and its means whenever
// more runs have finished; asked by the study's threads after every
// generation whether to stop.
class WindowStudy::Observer final : public StudyObserver
{
public:
    explicit Observer(WindowStudy& owner) : owner_(&owner) { }
    void Attach(const Study& study) { study_ = &study; }
    void Progress(std::int64_t done, std::int64_t total) override
    {
        if (study_ != nullptr) {
            Convergence::SoFar soFar = study_->ConvergenceSoFar();
            if (soFar.runs != runsTold_) {
                runsTold_ = soFar.runs;
                QMetaObject::invokeMethod(
                    owner_,
                    [owner = owner_, s = std::move(soFar)]() mutable { owner->Took(std::move(s)); },
                    Qt::QueuedConnection);
            }
        }
        QMetaObject::invokeMethod(
            owner_, [owner = owner_, done, total] { Q_EMIT owner->Progressed(done, total); },
            Qt::QueuedConnection);
    }
    bool StopRequested() const override
    {
        LowerThisThread();
        return stop.load(std::memory_order_relaxed);
    }
    std::atomic<bool> stop {false};

private:
    WindowStudy* owner_;
    const Study* study_ = nullptr;
    std::uint64_t runsTold_ = 0;
};

WindowStudy::WindowStudy(QObject* parent) : QObject(parent)
{
}

WindowStudy::~WindowStudy()
{
    Stop();
    if (worker_.joinable())
        worker_.join();
}

unsigned WindowStudy::Threads()
{
    return std::max(1U, UsableCpus() - 1U);
}

void WindowStudy::Start(const Experiment& experiment)
{
    if (Running())
        return;
    experiment_ = experiment;
    runsDone_ = 0;
    means_.clear();
    Q_EMIT MeansChanged();
    observer_ = std::make_shared<Observer>(*this);
    worker_ = std::thread([this, observer = observer_] { Run(observer); });
}

void WindowStudy::Stop()
{
    if (observer_)
        observer_->stop.store(true);
}

// On the study's own thread.
void WindowStudy::Run(const std::shared_ptr<Observer>& observer)
{
    LowerThisThread();
    StudySettings settings;
    settings.threads = Threads();
    settings.convergence = true;
    Study study(experiment_, settings, *observer);
    observer->Attach(study);
    const StudyResult result = study.Run();
    Convergence::SoFar soFar = result.convergence->Now();
    // A stopped study hands over the runs it never began too.
    soFar.runs = static_cast<std::uint64_t>(std::count_if(result.runs.begin(), result.runs.end(),
        [](const RunResult& run) { return run.generations > 0; }));
    QMetaObject::invokeMethod(
        this, [this, s = std::move(soFar)]() mutable { Ended(std::move(s)); },
        Qt::QueuedConnection);
}

void WindowStudy::Took(Convergence::SoFar soFar)
{
    runsDone_ = soFar.runs;
    means_ = std::move(soFar.means);
    Q_EMIT MeansChanged();
}

void WindowStudy::Ended(Convergence::SoFar soFar)
{
    worker_.join();
    observer_.reset();
    Took(std::move(soFar));
    Q_EMIT Finished();
}
