// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPushButton;

// The clicks that arrive while a replayed run's earlier generations are run
// at full speed, before any run can take them: which run start was asked for
// last, and whether Pause and Noetic Groups were. Each request stands as its
// button held down until the run begins and takes them.
class HeldClicks
{
public:
    HeldClicks(QPushButton& run, QPushButton& step, QPushButton& pause, QPushButton& groups);

    // What the run that begins is asked to do.
    struct Asked
    {
        bool stepped = false;
        bool paused = false;
        bool groupView = false;
    };

    // The run start that is waiting; a later one takes its place.
    void Start(bool stepped);
    // A second Pause takes the first back.
    void Pause();
    void GroupView();
    // Releases the buttons and hands over what was asked.
    Asked Take();

private:
    void Show();

    QPushButton& run_;
    QPushButton& step_;
    QPushButton& pause_;
    QPushButton& groups_;
    Asked asked_;
    bool holding_ = false;
};
