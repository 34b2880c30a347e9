#!/usr/bin/env python3
"""Designs the 256-tap colouring filter of the noise modulator and writes dsp/NoiseColourTaps.h.

The first sixteen taps are fixed (they carry almost all of the filter's energy and set its broad
band-pass shape). Taps 16 to 254 are a decaying tail designed here so that the whole filter meets
its magnitude response; tap 255 is fixed at -0.00028.

Method: iterative magnitude least squares. For a target magnitude |D(f)| the phase is free, so each
iteration takes the phase of the present response, builds the complex target |D(f)| e^(j phase(f))
and solves the weighted linear least-squares problem for the tail. With real taps the normal matrix
is sum_f w(f) cos(2 pi f (m - n)): symmetric Toeplitz, and the same in every iteration, so it is
factored (Cholesky) once. A Tikhonov term that grows with the tap index makes the tail decay, and a
heavily weighted DC row pins the sum of all taps.

Standard library only. Run from the repository root:  python3 tools/design_noise_filter.py
"""

import cmath
import math
import os
import sys

NUM_TAPS = 256

FIXED_HEAD = [
    1.0012707, 0.54668665, -2.2405517, -1.2029214, 1.0520273, 0.34467378, 0.47941124, 0.3902905,
    -0.15734272, 0.18508498, -0.073365718, -0.070202984, 0.02058067, -0.15368681, -0.0022523487, -0.060292307,
]
LAST_TAP = -0.00028
TAP_SUM = 0.0065  # DC gain: the filter passes (almost) no DC

# Target magnitude in dB at frequencies given as a fraction of the sample rate; linear in dB between.
TARGET_DB = [
    (0.0, -43.7),
    (0.012, -43.0),
    (0.0208, -53.0),
    (0.03, -19.8),
    (0.0417, -5.0),
    (0.049, 0.0),
    (0.1, 9.4),
    (0.195, 13.7),
    (0.3, 11.5),
    (0.4, 3.5),
    (0.411, 0.0),
    (0.4167, -3.0),
    (0.45, -25.5),
    (0.5, -26.0),
]

STOP_BAND_EDGE = 0.02          # below this the response must stay at or under STOP_BAND_LIMIT_DB
STOP_BAND_LIMIT_DB = -40.6
GRID_POINTS = 1000
ITERATIONS = 100


def target_db(f):
    for (f0, d0), (f1, d1) in zip(TARGET_DB, TARGET_DB[1:]):
        if f <= f1:
            return d0 + (d1 - d0) * (f - f0) / (f1 - f0)
    return TARGET_DB[-1][1]


def weight(f):
    # Relative error: weight ~ 1 / |D|^2 keeps each band's error in proportion to its level. The stop
    # band and the steep lower edge get more, since there small absolute errors are many dB.
    magnitude = 10.0 ** (target_db(f) / 20.0)
    w = 1.0 / max(magnitude, 0.05) ** 2
    if f < STOP_BAND_EDGE + 0.002:
        w *= 40.0
    return w


def tail_penalty(n):
    # Tikhonov weight of tap n: small near the head, growing fast so the tail decays.
    return 2.0e-3 * math.exp((n - 16) / 28.0)


def cholesky(a):
    size = len(a)
    lower = [[0.0] * size for _ in range(size)]
    for i in range(size):
        row_i = lower[i]
        for j in range(i + 1):
            row_j = lower[j]
            s = a[i][j] - sum(row_i[k] * row_j[k] for k in range(j))
            if i == j:
                if s <= 0.0:
                    raise ValueError("normal matrix not positive definite")
                row_i[j] = math.sqrt(s)
            else:
                row_i[j] = s / row_j[j]
    return lower


def cholesky_solve(lower, b):
    size = len(b)
    y = [0.0] * size
    for i in range(size):
        y[i] = (b[i] - sum(lower[i][k] * y[k] for k in range(i))) / lower[i][i]
    x = [0.0] * size
    for i in reversed(range(size)):
        x[i] = (y[i] - sum(lower[k][i] * x[k] for k in range(i + 1, size))) / lower[i][i]
    return x


def response(taps, f):
    return sum(c * cmath.exp(-2j * math.pi * f * n) for n, c in enumerate(taps))


def design():
    free = list(range(len(FIXED_HEAD), NUM_TAPS - 1))  # taps solved for
    grid = [0.5 * (i + 0.5) / GRID_POINTS for i in range(GRID_POINTS)]
    weights = [weight(f) for f in grid]
    magnitudes = [10.0 ** (target_db(f) / 20.0) for f in grid]
    dc_weight = 1.0e4 * max(weights)

    # Normal matrix: Toeplitz part from the grid plus the DC row, plus the decay penalty.
    lags = [sum(w * math.cos(2.0 * math.pi * f * k) for f, w in zip(grid, weights)) for k in range(len(free))]
    normal = [[lags[abs(i - j)] + dc_weight for j in range(len(free))] for i in range(len(free))]
    for i, n in enumerate(free):
        normal[i][i] += tail_penalty(n) * sum(weights)
    lower = cholesky(normal)

    fixed = FIXED_HEAD + [0.0] * (NUM_TAPS - 1 - len(FIXED_HEAD)) + [LAST_TAP]
    fixed_response = [response(fixed, f) for f in grid]
    fixed_sum = sum(fixed)

    taps = list(fixed)
    for _ in range(ITERATIONS):
        current = [response(taps, f) for f in grid]
        residual = [m * cmath.exp(1j * cmath.phase(h)) - h0
                    for m, h, h0 in zip(magnitudes, current, fixed_response)]
        # b_n = Re sum_f w(f) e^(+j 2 pi f n) r(f), plus the DC row.
        b = []
        for n in free:
            s = 0.0
            for f, w, r in zip(grid, weights, residual):
                s += w * (r * cmath.exp(2j * math.pi * f * n)).real
            b.append(s + dc_weight * (TAP_SUM - fixed_sum))
        solution = cholesky_solve(lower, b)
        taps = list(fixed)
        for n, value in zip(free, solution):
            taps[n] = value
    return taps


def report(taps):
    db = lambda f: 20.0 * math.log10(max(abs(response(taps, f)), 1e-12))
    stop_max = max(db(STOP_BAND_EDGE * i / 200.0) for i in range(201))
    lines = [
        "sum %.6f, sum of squares %.4f, first-eight energy share %.4f"
        % (sum(taps), sum(t * t for t in taps), sum(t * t for t in taps[:8]) / sum(t * t for t in taps)),
        "largest |tap| from 16: %.4f, from 32: %.4f, from 200: %.5f"
        % (max(abs(t) for t in taps[16:]), max(abs(t) for t in taps[32:]), max(abs(t) for t in taps[200:])),
        "stop band (below %.3f fs) maximum %.2f dB" % (STOP_BAND_EDGE, stop_max),
    ]
    for f, _ in TARGET_DB:
        lines.append("  %.4f fs: %7.2f dB (target %7.2f)" % (f, db(f), target_db(f)))
    return "\n".join(lines)


def write_header(taps, path):
    rows = []
    for i in range(0, NUM_TAPS, 4):
        rows.append("    " + ", ".join("%.9gf" % t for t in taps[i:i + 4]) + ",")
    db = lambda f: 20.0 * math.log10(max(abs(response(taps, f)), 1e-12))
    stop_max = max(db(STOP_BAND_EDGE * i / 200.0) for i in range(201))
    items = ["%.1f dB at %g fs" % (db(f), f) for f in (0.03, 0.049, 0.1, 0.195, 0.3, 0.4, 0.411, 0.45)]
    measured = "\n".join("// " + ", ".join(items[i:i + 4]) + ("," if i + 4 < len(items) else "")
                          for i in range(0, len(items), 4))
    text = (
        "#pragma once\n\n"
        "// Generated by tools/design_noise_filter.py: edit the script and run it again instead of editing\n"
        "// this table. Colouring filter of the noise modulator, tap 0 applied to the newest noise value.\n"
        "// A band-pass that scales with the sample rate: at most %.1f dB below %g fs, then\n"
        "%s.\n\n"
        "namespace qfn::dsp\n{\n"
        "inline constexpr int numNoiseColourTaps = %d;\n\n"
        "inline constexpr float noiseColourTaps[numNoiseColourTaps] = {\n%s\n};\n"
        "} // namespace qfn::dsp\n" % (stop_max, STOP_BAND_EDGE, measured, NUM_TAPS, "\n".join(rows))
    )
    with open(path, "w", encoding="ascii") as out:
        out.write(text)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    taps = design()
    print(report(taps))
    stop_max = max(20.0 * math.log10(abs(response(taps, STOP_BAND_EDGE * i / 200.0))) for i in range(201))
    if stop_max > STOP_BAND_LIMIT_DB:
        sys.exit("stop band reaches %.2f dB, above the %.1f dB limit: table not written" % (stop_max, STOP_BAND_LIMIT_DB))
    path = os.path.join(root, "dsp", "NoiseColourTaps.h")
    if len(sys.argv) > 1:
        path = sys.argv[1]
    write_header(taps, path)
    print("wrote", path)


if __name__ == "__main__":
    main()
