// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A report written in process, as the study command writes it to a file.

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "CheckedOutput.h"
#include "Report.h"

// What `write` writes to an output on a file, read back from the file.
template <class Write> std::string WrittenBy(Write&& write)
{
    std::FILE* file = std::tmpfile();
    {
        CheckedOutput out(fileno(file));
        write(out);
        EXPECT_TRUE(out.Flush());
    }
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

// The report of `runs` in `format`, as it is written.
inline std::string Written(
    OutputFormat format, const ReportContext& context, const std::vector<RunResult>& runs)
{
    return WrittenBy([&](CheckedOutput& out) {
        const auto report = Report::Make(format, false, out);
        report->Begin(context);
        report->End(context, runs);
    });
}
