# SPDX-License-Identifier: GPL-3.0-or-later
"""The chart as a numpy array holds the pixels of zelcalc-sim --chart."""

import struct
import zlib

import numpy as np
import pytest

import zelcalc
from conftest import run_sim


def decode_png(data):
    """The pixels of an 8-bit RGB or RGBA PNG as (height, width, 3)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert depth == 8 and colour in (2, 6)
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows = np.zeros((height, stride), dtype=np.int32)
    previous = np.zeros(stride, dtype=np.int32)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = np.frombuffer(raw[start + 1:start + 1 + stride], dtype=np.uint8).astype(np.int32)
        out = np.zeros(stride, dtype=np.int32)
        for x in range(stride):
            left = out[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 0:
                guess = 0
            elif kind == 1:
                guess = left
            elif kind == 2:
                guess = up
            elif kind == 3:
                guess = (left + up) // 2
            else:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            out[x] = (line[x] + guess) & 0xFF
        rows[y] = previous = out
    return rows.reshape(height, width, step)[:, :, :3].astype(np.uint8)


@pytest.mark.parametrize("generation, groups", [(1, False), (7, False), (7, True)])
def test_chart_is_zelcalc_sims(tmp_path, generation, groups):
    path = tmp_path / "chart.png"
    run_sim(["--seed", "9", "--generations", str(generation), "--chart", str(path),
             "--generation", str(generation)] + (["--groups"] if groups else []))
    pixels = zelcalc.chart(seed=9, generation=generation, groups=groups)
    assert pixels.shape == (261, 616, 3) and pixels.dtype == np.uint8
    np.testing.assert_array_equal(pixels, decode_png(path.read_bytes()))


def test_chart_of_a_generator_seed_is_that_run_s():
    seed = zelcalc.run_study(generations=3, runs=1, seed=9, progress=False).runs["seed"][0]
    np.testing.assert_array_equal(zelcalc.chart(generator_seed=int(seed), generation=3),
                                  zelcalc.chart(seed=9, generation=3))
