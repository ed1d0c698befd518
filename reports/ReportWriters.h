// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "Report.h"

// The writer of each report format, for Report::Make.
std::unique_ptr<Report> MakeTextReport(CheckedOutput& out);
std::unique_ptr<Report> MakeJsonReport(CheckedOutput& out, bool perGeneration);
std::unique_ptr<Report> MakeCsvReport(CheckedOutput& out, bool perGeneration);
