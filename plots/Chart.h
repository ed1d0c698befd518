// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "ChartRaster.h"
#include "GenerationChart.h"

// The raster as the bytes of a PNG file; empty on failure.
std::string ChartPngBytes(const ChartRaster& raster);
