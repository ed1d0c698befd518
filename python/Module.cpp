// SPDX-License-Identifier: GPL-3.0-or-later
// The extension _zelcalc: a study run in memory, its results as columns of
// numpy arrays (the package zelcalc makes DataFrames of them), the chart of a
// generation as pixels, and the summaries of runs read back from reports.
#include <cmath>
#include <limits>
#include <optional>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "MergeParts.h"
#include "Options.h"
#include "Ratios.h"
#include "Rules.h"
#include "StudyRunner.h"
#include "SweepValues.h"
#include "UsableCpus.h"

namespace py = pybind11;

namespace {

// Marks a value that was not computed in a column of doubles. Integer columns cannot hold it,
// which is why RunColumns passes on 0 there.
constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

// Column by column, in the order the columns are added.
class Columns
{
public:
    // Calls of(i) once per row and stores the values under `name` as an array of T, so T decides
    // the numpy type the caller sees. A name used twice would replace the earlier column but keep
    // its place.
    template <class T, class Of> void Add(const char* name, std::size_t rows, Of of)
    {
        py::array_t<T> values(static_cast<py::ssize_t>(rows));
        T* data = values.mutable_data();
        for (std::size_t i = 0; i < rows; ++i)
            data[i] = static_cast<T>(of(i));
        table_[name] = values;
    }
    // The twelve statistics; an average not yet computed is NaN.
    template <class Of> void AddStatistics(std::size_t rows, Of statisticsOf)
    {
        // A field points either to a counter or to an average of RunStatistics. Counters become
        // integer columns, averages columns of doubles that can hold NaN.
        for (const StatisticField& field : StatisticFields) {
            if (field.count != nullptr) {
                // Capturing by reference is enough here, because Add has called the function for
                // every row before it returns.
                Add<std::int64_t>(
                    field.name, rows, [&](std::size_t i) { return statisticsOf(i).*field.count; });
                continue;
            }
            Add<double>(field.name, rows, [&](std::size_t i) {
                const RunStatistics& s = statisticsOf(i);
                return IsComputed(field, s) ? static_cast<double>(s.*field.average) : Missing;
            });
        }
    }
    // The sizes belong to a point, so in tables of runs or generations they repeat on each row of
    // that point.
    template <class Of> void AddSizes(std::size_t rows, Of pointOf)
    {
        Add<std::int64_t>(
            "timelines", rows, [&](std::size_t i) { return pointOf(i).sizes.timelines; });
        Add<std::int64_t>(
            "range", rows, [&](std::size_t i) { return pointOf(i).sizes.freshTimes; });
        Add<std::int64_t>(
            "ticks", rows, [&](std::size_t i) { return pointOf(i).sizes.ticksPerGeneration; });
    }
    // Hands out another reference to the same dict, not a copy of it; a column added later would
    // show up in it too.
    py::dict Table() const { return table_; }

private:
    py::dict table_;
};

// One row per run, in the order of `runs`. Each run's id.point is used as an index into `points`,
// so both must come from the same study.
py::dict RunColumns(const std::vector<Point>& points, const std::vector<RunResult>& runs)
{
    Columns c;
    const std::size_t n = runs.size();
    // The reference in the return type matters: without it the lambda would copy a whole RunResult
    // for every cell of every column.
    const auto run = [&](std::size_t i) -> const RunResult& { return runs[i]; };
    c.Add<std::int64_t>("point", n, [&](std::size_t i) { return run(i).id.point; });
    c.AddSizes(n, [&](std::size_t i) -> const Point& { return points[run(i).id.point]; });
    c.Add<std::int64_t>("run", n, [&](std::size_t i) { return run(i).id.run; });
    c.Add<std::uint64_t>("seed", n, [&](std::size_t i) { return run(i).id.seed; });
    c.Add<std::int64_t>("generations", n, [&](std::size_t i) { return run(i).generations; });
    c.Add<std::int64_t>("events", n, [&](std::size_t i) { return run(i).events; });
    c.Add<std::int64_t>("attempts", n, [&](std::size_t i) { return run(i).attempts; });
    // saturatedAt is 0 for a run that never saturated, so this flag and the column saturated_at
    // below always agree.
    c.Add<bool>("saturated", n, [&](std::size_t i) { return run(i).saturatedAt != 0; });
    c.AddStatistics(n, [&](std::size_t i) -> const RunStatistics& { return run(i).statistics; });
    // 0 for none; the package makes these missing values.
    c.Add<std::int64_t>("saturated_at", n, [&](std::size_t i) { return run(i).saturatedAt; });
    c.Add<std::int64_t>(
        "last_event_generation", n, [&](std::size_t i) { return run(i).lastEventAt; });
    return c.Table();
}

// One row per point. Row p reads points[p] and summaries[p], so the two lists must have the same
// length and order.
py::dict PointColumns(const std::vector<Point>& points, const std::vector<PointSummary>& summaries)
{
    Columns c;
    const std::size_t n = points.size();
    c.AddSizes(n, [&](std::size_t p) -> const Point& { return points[p]; });
    c.Add<std::int64_t>("generations", n, [&](std::size_t p) { return points[p].generations; });
    c.Add<std::int64_t>("runs", n, [&](std::size_t p) { return summaries[p].runs; });
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        const std::string name = Ratios[k].name;
        // Joins the ratio's name and a suffix into a column name. The temporary string lives until
        // Add has returned, long enough for the dict to take its key from it.
        const auto column = [&](const char* suffix, auto value) {
            c.Add<double>((name + suffix).c_str(), n,
                [&](std::size_t p) { return value(summaries[p].ratios[k]); });
        };
        // Mean, interval and test each have their own condition, so a point can show a mean while
        // its bounds, t and p-value are NaN.
        column("_mean", [](const Interval& i) { return i.count > 0 ? i.mean : Missing; });
        column("_ci95_low", [](const Interval& i) { return i.hasInterval ? i.low : Missing; });
        column("_ci95_high", [](const Interval& i) { return i.hasInterval ? i.high : Missing; });
        column("_t", [](const Interval& i) { return i.hasTest ? i.t : Missing; });
        column("_p_value", [](const Interval& i) { return i.hasTest ? i.pValue : Missing; });
    }
    c.Add<std::int64_t>(
        "generations_simulated", n, [&](std::size_t p) { return summaries[p].generations; });
    c.Add<std::int64_t>("events", n, [&](std::size_t p) { return summaries[p].events; });
    return c.Table();
}

// One row per recorded generation of a run: the run's statistics after that generation, followed
// by the counts of the generation alone.
py::dict RowColumns(const std::vector<Point>& points, const std::vector<GenerationRow>& rows)
{
    Columns c;
    const std::size_t n = rows.size();
    const auto row = [&](std::size_t i) -> const GenerationRow& { return rows[i]; };
    c.Add<std::int64_t>("point", n, [&](std::size_t i) { return row(i).id.point; });
    c.AddSizes(n, [&](std::size_t i) -> const Point& { return points[row(i).id.point]; });
    c.Add<std::int64_t>("run", n, [&](std::size_t i) { return row(i).id.run; });
    c.Add<std::uint64_t>("seed", n, [&](std::size_t i) { return row(i).id.seed; });
    c.Add<std::int64_t>("generation", n, [&](std::size_t i) { return row(i).generation; });
    // Judged from the statistics of this row, so the flag tells the state at this generation and
    // not that of the finished run.
    c.Add<bool>(
        "saturated", n, [&](std::size_t i) { return AnyCounterSaturated(row(i).statistics); });
    c.AddStatistics(n, [&](std::size_t i) -> const RunStatistics& { return row(i).statistics; });
    // Adds one integer column from the generation's counts. The functions handed to it see only
    // the counts, not the rest of the row.
    const auto count = [&](const char* name, auto of) {
        c.Add<std::int64_t>(name, n, [&](std::size_t i) { return of(row(i).counts); });
    };
    count("events_in_generation", [](const GenerationCounts& g) { return g.events; });
    count("passages_in_generation", [](const GenerationCounts& g) { return g.Passages(); });
    count("unitary_in_generation", [](const GenerationCounts& g) { return g.unitary; });
    count("merged_in_generation", [](const GenerationCounts& g) { return g.Merged(); });
    count("ex_nihilo_in_generation", [](const GenerationCounts& g) { return g.exNihilo; });
    count("passed_in_generation", [](const GenerationCounts& g) { return g.passed; });
    count("reduced_in_generation", [](const GenerationCounts& g) { return g.Reduced(); });
    return c.Table();
}

// The values are appended as Python integers, which hold the full unsigned 64-bit range.
py::list ListOf(const std::vector<std::uint64_t>& values)
{
    py::list list;
    for (const std::uint64_t value : values)
        list.append(value);
    return list;
}

// The experiment as a dict. Settings that were not given become None, so Python code can tell them
// from a zero.
py::dict ExperimentOf(const Experiment& e)
{
    py::dict d;
    d["timelines"] = ListOf(e.timelines);
    d["range"] = ListOf(e.range);
    d["ticks"] = ListOf(e.ticks);
    d["generations"] = ListOf(e.generations);
    d["runs"] = e.runs;
    d["seed"] = e.seed;
    d["seed_from_clock"] = e.seedFromClock;
    d["generator_seed"] = e.generatorSeed ? py::cast(*e.generatorSeed) : py::none();
    d["until_halfwidth"] = e.untilHalfWidth ? py::cast(*e.untilHalfWidth) : py::none();
    // The limit on runs is shown only together with a half-width to reach; without one the key is
    // still there, holding None.
    d["max_runs"] = e.untilHalfWidth ? py::cast(e.maxRuns) : py::none();
    // Both branches of the conditional need one type, hence the explicit py::object around the
    // tuple. The pair is (index, count).
    d["shard"] = e.shard ? py::object(py::make_tuple(e.shard->index, e.shard->count)) : py::none();
    return d;
}

py::object StoppingOf(const std::optional<StoppingOutcome>& stopping)
{
    if (!stopping)
        return py::none();
    // Indexed by the numeric value of stopping->end, so the names must stand in the order of its
    // enumerators, and a new enumerator needs a name here.
    static const char* const ends[] = {"halfwidth", "max_runs", "undecided"};
    py::dict d;
    d["ended_by"] = ends[static_cast<int>(stopping->end)];
    d["runs"] = stopping->runs;
    d["largest_halfwidth"]
        = stopping->largestHalfWidth ? py::cast(*stopping->largestHalfWidth) : py::none();
    return d;
}

// What the waiting thread does between two looks at the runs: with the GIL,
// it lets Python handle its signals (Ctrl-C ends the study with the results
// so far) and shows the progress. An error stops the runs and is raised once
// they are over; KeyboardInterrupt only stops them.
class PythonWatch
{
public:
    explicit PythonWatch(py::object progress) : progress_(std::move(progress)) { }

    // Called with the GIL released, so it takes the GIL before touching any Python object and
    // gives it back on return. False asks for the runs to stop.
    bool operator()(std::int64_t done, std::int64_t total)
    {
        const py::gil_scoped_acquire acquire;
        // Runs the handlers of signals that have arrived. A nonzero result means that a handler
        // raised, and its exception is now pending.
        if (PyErr_CheckSignals() != 0) {
            if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) != 0) {
                // The interrupt is remembered in the flag instead, so the exception must not stay
                // pending while results are still being built.
                PyErr_Clear();
                interrupted_ = true;
            } else {
                // The default constructor takes the pending exception out of the interpreter and
                // keeps it for RaiseAnyError.
                error_.emplace();
            }
            return false;
        }
        // A total of 0 means there is nothing to show progress of, as when DrawChart asks its
        // watch with (0, 0).
        if (!progress_.is_none() && total > 0) {
            try {
                // What the callback returns is ignored; it can stop the runs only by raising.
                progress_(done, total);
            } catch (py::error_already_set& e) {
                // Ctrl-C comes as KeyboardInterrupt from the progress bar's
                // code when it happens to run then.
                if (e.matches(PyExc_KeyboardInterrupt))
                    interrupted_ = true;
                else
                    error_.emplace(std::move(e));
                return false;
            }
        }
        return true;
    }

    bool Interrupted() const { return interrupted_; }
    // Raises the error that stopped the runs, if one did.
    void RaiseAnyError()
    {
        // Needs the GIL, so it is called after the block that released it. The error is moved out
        // first, so the watch no longer holds it when it is thrown.
        if (error_) {
            py::error_already_set error = std::move(*error_);
            error_.reset();
            throw error;
        }
    }

private:
    py::object progress_;
    // Set on KeyboardInterrupt only. At most one of this flag and error_ is set by a call that
    // returns false.
    bool interrupted_ = false;
    std::optional<py::error_already_set> error_;
};

// Reads the options, runs the study without the GIL, then builds the tables with the GIL held
// again. An interrupted study still returns its results, marked by "interrupted".
py::dict RunStudyFromPython(const std::vector<std::string>& arguments, const py::object& progress)
{
    Options options;
    if (std::string problem = ReadStudyOptions(arguments, options); !problem.empty())
        throw py::value_error(problem);
    // Holds a Python object, so it is created before the GIL is released and destroyed after it is
    // taken back.
    PythonWatch watch(progress);
    StudyOutcome outcome;
    {
        const py::gil_scoped_release release;
        // std::ref makes the std::function refer to this watch. A copy would keep the interrupt
        // and the error to itself, and they would be missed below.
        outcome = RunRequestedStudy(options, std::ref(watch));
    }
    // Comes before any table is built: an error from the callback or a signal handler discards the
    // outcome, while an interrupt passes through here.
    watch.RaiseAnyError();
    py::dict result;
    result["experiment"] = ExperimentOf(options.experiment);
    result["runs"] = RunColumns(outcome.points, outcome.runs);
    result["points"] = PointColumns(outcome.points, outcome.summaries);
    // None when no rows were asked for, which differs from an empty table.
    result["per_generation"]
        = options.perGeneration ? py::object(RowColumns(outcome.points, outcome.rows)) : py::none();
    result["runs_per_point"] = outcome.runsPerPoint;
    result["stopping"] = StoppingOf(outcome.stopping);
    result["partial"] = outcome.partial;
    result["interrupted"] = watch.Interrupted();
    result["threads"] = options.threads;
    return result;
}

// Each missing run as a pair (point, run), with the numbers its id carries.
py::list MissingOf(const std::vector<RunId>& missing)
{
    py::list list;
    for (const RunId& id : missing)
        list.append(py::make_tuple(id.point, id.run));
    return list;
}

// The runs of a study read back, with its points summarized as the study
// itself summarizes them.
py::dict ResultOf(const Experiment& e, std::uint64_t runs, const std::vector<RunResult>& results)
{
    // The points are worked out again from the experiment, and the results refer to them by index,
    // so the experiment has to be the one the runs were made with.
    const std::vector<Point> points = Points(e);
    py::dict result;
    result["experiment"] = ExperimentOf(e);
    result["runs"] = RunColumns(points, results);
    result["points"] = PointColumns(points, Summarize(points.size(), results));
    result["runs_per_point"] = runs;
    return result;
}

// A JSON report of zelcalc-sim, read as zelcalc-sim merge reads it.
py::dict ReadReportFromPython(const std::string& path)
{
    StudyPart part;
    // A refusal becomes a ValueError with its own text.
    try {
        part = ReadStudyPart(path);
    } catch (const MergeRefused& refused) {
        throw py::value_error(refused.what());
    }
    // The table of runs keeps the order of the results, so they are sorted here, point by point
    // and run by run.
    SortByPointAndRun(part.results);
    return ResultOf(part.experiment, part.runs, part.results);
}

// The JSON reports of a study's parts taken together as zelcalc-sim merge
// takes them.
py::dict MergeFromPython(const std::vector<std::string>& paths, bool allowMissing)
{
    MergedStudy merged;
    bool rows = false;
    try {
        merged = MergeStudyParts(paths, allowMissing, rows);
    } catch (const MergeRefused& refused) {
        // The prefix tells the user which command's rules refused the reports.
        throw py::value_error(std::string("merge: ") + refused.what());
    }
    py::dict result = ResultOf(merged.experiment, merged.runs, merged.results);
    result["missing_runs"] = MissingOf(merged.missing);
    result["stopping"] = StoppingOf(merged.stopping);
    return result;
}

// Draws the chart without the GIL, then unpacks its pixels into a new array of bytes.
py::array_t<std::uint8_t> ChartFromPython(
    std::uint64_t seed, const std::string& generationText, bool groups)
{
    // The generation arrives as text so that ReadCount checks its form and its range, from 1 to
    // MostGenerations, and words the problem.
    std::uint64_t generation = 0;
    if (std::string problem = ReadCount(generationText, 1, MostGenerations, generation);
        !problem.empty())
        throw py::value_error("--generation: " + problem);
    // There is no progress to show, so this watch only lets Python handle its signals while the
    // chart is drawn.
    PythonWatch watch {py::none()};
    std::optional<ChartRaster> raster;
    {
        const py::gil_scoped_release release;
        raster = DrawChart(seed, static_cast<std::int64_t>(generation), groups, std::ref(watch));
    }
    watch.RaiseAnyError();
    // Any other error was raised just above, so a missing raster is reported as an interrupt. The
    // exception is set first because error_already_set picks up the pending one.
    if (!raster) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    // Height comes first, so the array is indexed as row, column, channel.
    py::array_t<std::uint8_t> pixels({ChartRaster::Height, ChartRaster::Width, 3});
    auto out = pixels.mutable_unchecked<3>();
    for (int y = 0; y < ChartRaster::Height; ++y) {
        for (int x = 0; x < ChartRaster::Width; ++x) {
            // The channels lie in the low 24 bits and each cast keeps the lowest byte: 0x123456
            // gives 0x12, 0x34 and 0x56.
            const std::uint32_t pixel = raster->PixelAt(x, y);
            out(y, x, 0) = static_cast<std::uint8_t>(pixel >> 16);
            out(y, x, 1) = static_cast<std::uint8_t>(pixel >> 8);
            out(y, x, 2) = static_cast<std::uint8_t>(pixel);
        }
    }
    return pixels;
}

// Built once, when the module is imported, as (name, label, theory) for each ratio.
py::list RatioList()
{
    py::list ratios;
    for (const Ratio& ratio : Ratios)
        ratios.append(py::make_tuple(ratio.name, ratio.label, ratio.theory));
    return ratios;
}

} // namespace

PYBIND11_MODULE(_zelcalc, m)
{
    m.doc() = "The Calculator For Ulmora's model and its studies (used by the package zelcalc)";
    m.attr("version") = ZELCALC_VERSION;
    m.attr("model_version") = ModelVersion;
    m.attr("ratios") = RatioList();
    m.def("run_study", &RunStudyFromPython, py::arg("arguments"), py::arg("progress"),
        "Runs a study given as (option, text) pairs, as zelcalc-sim reads them.");
    m.def("read_report", &ReadReportFromPython, py::arg("path"),
        "The experiment, runs and points of a JSON report of zelcalc-sim.");
    m.def("merge", &MergeFromPython, py::arg("paths"), py::arg("allow_missing"),
        "The experiment, runs and points of a study's parts taken together.");
    m.def("chart", &ChartFromPython, py::arg("generator_seed"), py::arg("generation"),
        py::arg("groups"), "The chart of one generation as (height, width, 3) pixels.");
    m.def(
        "run_seed",
        [](std::uint64_t seed, std::uint64_t run) {
            // Only the seed is set; the other fields keep their defaults.
            Experiment e;
            e.seed = seed;
            return RunSeed(e, run);
        },
        py::arg("seed"), py::arg("run"), "The generator seed of run `run` of a study on `seed`.");
    m.def("usable_cpus", &UsableCpus, "The CPUs this process may keep busy.");
}
