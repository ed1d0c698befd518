// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "PlotModule.h"

// The pictures' module, loaded on the first call and kept for the rest of the
// process: beside the program in the build tree, or in the program's private
// folder as installed. Null, with the reason in `error`, when it cannot be
// loaded.
const PlotFunctions* LoadPlots(std::string& error);
