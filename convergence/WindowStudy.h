// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Convergence.h"
#include "Experiment.h"

// A study of many runs beside the window's run: the study library on a
// thread of its own, its workers on every usable CPU but one, at a lower
// priority than the window's thread, so that the window's ticks keep their
// pace. The runs finished and their means reach the window's thread as runs
// finish, through the signals.
class WindowStudy : public QObject
{
    Q_OBJECT

public:
    explicit WindowStudy(QObject* parent = nullptr);
    // Stops the study and waits for the end of its current generations.
    ~WindowStudy() override;
    WindowStudy(const WindowStudy&) = delete;
    WindowStudy& operator=(const WindowStudy&) = delete;

    // The threads a study uses: every usable CPU but one, at least one.
    static unsigned Threads();
    // The nice value of the study's threads, above the window's 0; on
    // Linux they also run under the idle scheduling policy.
    static constexpr int NiceValue = 19;

    // Starts `experiment` unless a study is running; the means of the one
    // before are cleared.
    void Start(const Experiment& experiment);
    // Asks the study to stop at the end of its current generations; the
    // runs cut short are counted with the generations they did.
    void Stop();
    bool Running() const { return worker_.joinable(); }

    const Experiment& Started() const { return experiment_; }
    // The runs finished so far (at the end, those begun), and their means,
    // in run order.
    std::uint64_t RunsDone() const { return runsDone_; }
    const std::vector<Convergence::Point>& Means() const { return means_; }

Q_SIGNALS:
    // Generations done of `total`, all runs together.
    void Progressed(std::int64_t done, std::int64_t total);
    void MeansChanged();
    void Finished();

private:
    class Observer;
    void Run(const std::shared_ptr<Observer>& observer);
    void Took(Convergence::SoFar soFar);
    void Ended(Convergence::SoFar soFar);

    Experiment experiment_;
    std::uint64_t runsDone_ = 0;
    std::vector<Convergence::Point> means_;
    std::shared_ptr<Observer> observer_;
    std::thread worker_;
};
