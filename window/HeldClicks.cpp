// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeldClicks.h"

#include <QPushButton>

HeldClicks::HeldClicks(QPushButton& run, QPushButton& step, QPushButton& pause, QPushButton& groups)
    : run_(run), step_(step), pause_(pause), groups_(groups)
{
}

void HeldClicks::Start(bool stepped)
{
    // Tells a waiting start from none, since stepped = false alone would read as a continuous
    // start.
    holding_ = true;
    asked_.stepped = stepped;
    Show();
}

void HeldClicks::Pause()
{
    asked_.paused = !asked_.paused;
    Show();
}

void HeldClicks::GroupView()
{
    asked_.groupView = true;
    Show();
}

HeldClicks::Asked HeldClicks::Take()
{
    const Asked asked = asked_;
    // Cleared before Show, which then releases all four buttons, and so that the next wait does
    // not inherit an old Pause or group request.
    asked_ = {};
    holding_ = false;
    Show();
    return asked;
}

void HeldClicks::Show()
{
    run_.setDown(holding_ && !asked_.stepped);
    step_.setDown(holding_ && asked_.stepped);
    pause_.setDown(asked_.paused);
    groups_.setDown(asked_.groupView);
}
