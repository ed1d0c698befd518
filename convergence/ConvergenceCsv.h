// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

#include "Convergence.h"

class LiveSamples;

// The convergence view's numbers as CSV, a header and a row a sample: the
// window's run at every generation's end ("run") and the generation under
// way ("run_under_way"), then the study's mean and 95 % band at every
// sampled generation ("study"). The ratios' columns are named as in
// zelcalc-sim's CSV report, their numbers written as exactly; a value not
// computed yet is left empty.
QString ConvergenceCsv(const LiveSamples& live, const std::vector<Convergence::Point>& study);
