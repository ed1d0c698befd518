# SPDX-License-Identifier: GPL-3.0-or-later
"""Bad arguments raise ValueError with zelcalc-sim's own one-line message, or
TypeError where Python's types do not fit."""

import pytest

import zelcalc
from conftest import run_sim

# The module's keyword arguments and zelcalc-sim's arguments for one mistake.
MISTAKES = {
    "no runs": (dict(runs=0), ["--runs", "0"]),
    "too many runs": (dict(runs=10**7), ["--runs", "10000000"]),
    "negative generations": (dict(generations=-1), ["--generations", "-1"]),
    "few timelines": (dict(timelines=4), ["--timelines", "4"]),
    "range too short": (dict(range=[40, 900]), ["--range", "40,900"]),
    "value twice": (dict(ticks=[300, 300]), ["--ticks", "300,300"]),
    "bad sweep text": (dict(ticks="300:200"), ["--ticks", "300:200"]),
    "range for its timelines": (dict(timelines=500, range=900), ["--timelines", "500",
                                                                  "--range", "900"]),
    "too many points times runs": (dict(ticks=range(50, 1050), runs=1001),
                                   ["--ticks", "50:1049", "--runs", "1001"]),
    "no threads": (dict(threads=0, seed=1), ["--threads", "0", "--seed", "1"]),
    "seed and generator seed": (dict(seed=1, generator_seed=2),
                                ["--seed", "1", "--generator-seed", "2"]),
    "generator seed of several runs": (dict(generator_seed=2, runs=3),
                                       ["--generator-seed", "2", "--runs", "3"]),
    "shard without seed": (dict(shard=(1, 2), runs=2), ["--shard", "1/2", "--runs", "2"]),
    "bad shard": (dict(shard=(3, 2), seed=1), ["--shard", "3/2", "--seed", "1"]),
    "empty shard": (dict(shard=(4, 4), runs=3, seed=1), ["--shard", "4/4", "--runs", "3",
                                                         "--seed", "1"]),
    "every without rows": (dict(every=5), ["--every", "5"]),
    "rule without most runs": (dict(until_halfwidth=0.1), ["--until-halfwidth", "0.1"]),
    "rule of no width": (dict(until_halfwidth=0, max_runs=5),
                         ["--until-halfwidth", "0", "--max-runs", "5"]),
    "most runs without rule": (dict(max_runs=5), ["--max-runs", "5"]),
    "most runs below a batch": (dict(until_halfwidth=0.1, max_runs=2, runs=3),
                                ["--until-halfwidth", "0.1", "--max-runs", "2", "--runs", "3"]),
}


@pytest.mark.parametrize("options, args", MISTAKES.values(), ids=MISTAKES.keys())
def test_mistakes_are_told_as_zelcalc_sim_tells_them(options, args):
    told = run_sim(args, expect=2).strip()
    assert told.startswith("zelcalc-sim: ")
    with pytest.raises(ValueError) as raised:
        zelcalc.run_study(progress=False, **options)
    assert str(raised.value) == told[len("zelcalc-sim: "):]


@pytest.mark.parametrize("options", [
    dict(runs=2.5), dict(runs=True), dict(timelines=[50, "x"]), dict(ticks=600.0),
    dict(shard=[1, 2]), dict(until_halfwidth=object()), dict(per_generation=1),
], ids=["float", "bool", "list of text", "float size", "shard list", "object", "int flag"])
def test_values_of_the_wrong_type_raise_type_error(options):
    with pytest.raises(TypeError):
        zelcalc.run_study(progress=False, seed=1, **options)


def test_chart_arguments():
    with pytest.raises(ValueError, match="--generation: must be at least 1: '0'"):
        zelcalc.chart(generator_seed=1, generation=0)
    with pytest.raises(ValueError, match="--seed S or --generator-seed G"):
        zelcalc.chart(generation=3)
    with pytest.raises(TypeError):
        zelcalc.chart(seed=1, generation=2, groups="yes")
