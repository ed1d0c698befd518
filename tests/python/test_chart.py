# SPDX-License-Identifier: GPL-3.0-or-later
"""The chart as a numpy array holds the pixels of zelcalc-sim --chart."""

import numpy as np
import pytest
from PIL import Image

import zelcalc
from conftest import run_sim


def png_pixels(path):
    """The pixels of a PNG file as (height, width, 3)."""
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"))


def seed_of_run_2():
    """The generator seed that a result names for run 2 of a study on seed 9:
    the seed the window's --seed replays."""
    result = zelcalc.run_study(generations=3, runs=3, seed=9, progress=False)
    return int(result.runs["seed"][2])


# zelcalc-sim's seed option and the module's keyword argument for each run.
RUNS = {
    "run 0 of a study": lambda: (["--seed", "9"], dict(seed=9)),
    "a result's run": lambda: (["--generator-seed", str(seed_of_run_2())],
                               dict(generator_seed=seed_of_run_2())),
}


@pytest.mark.parametrize("run", RUNS.values(), ids=RUNS.keys())
@pytest.mark.parametrize("generation, groups", [(1, False), (7, False), (7, True)])
def test_chart_is_zelcalc_sims(tmp_path, run, generation, groups):
    seed_args, seed = run()
    path = tmp_path / "chart.png"
    run_sim(seed_args + ["--generations", str(generation), "--chart", str(path),
                         "--generation", str(generation)] + (["--groups"] if groups else []))
    pixels = zelcalc.chart(generation=generation, groups=groups, **seed)
    assert pixels.shape == (261, 616, 3) and pixels.dtype == np.uint8
    np.testing.assert_array_equal(pixels, png_pixels(path))
