#!/usr/bin/env python3
"""Prints the coefficients of the polynomial approximations in dsp/FastMaths.h.

Each fit is a Chebyshev least-squares fit (close to minimax) made in 50-digit arithmetic with mpmath,
of the part of the function that is left after its leading Taylor terms, so that those terms stay exact:

  expm1 (r) = r + r^2/2 + r^3 g (r)      on |r| <= ln2 / 2
  sin (r)   = r + r^3 s (r^2)            on |r| <= pi / 2
  atan (u)  = u + u^3 a (u^2)            on |u| <= tan (pi / 8)

It also prints the split constants of the argument reductions (ln 2 and pi in parts whose products
with a small integer are exact in single precision).

Usage: python3 tools/fit_fast_maths.py   (needs python3-mpmath)
"""
import struct

import mpmath as mp

mp.mp.dps = 50
tiny = mp.mpf(10) ** -12


def single(x):
    """x rounded to the nearest single-precision float."""
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def show(name, coefficients, error):
    print("%s (highest power first): %s" % (name, ", ".join("%.9gf" % single(c) for c in coefficients)))
    print("    fit error %s" % mp.nstr(error, 3))


def leading_bits(value, bits):
    """value rounded to its leading `bits` significant bits."""
    exponent = mp.floor(mp.log(abs(value), 2))
    scale = mp.mpf(2) ** (bits - 1 - exponent)
    return mp.floor(value * scale + mp.mpf(0.5)) / scale


half_ln2 = mp.log(2) / 2
g = lambda r: (mp.expm1(r) - r - r * r / 2) / r ** 3 if abs(r) > tiny else mp.mpf(1) / 6 + r / 24
coefficients, error = mp.chebyfit(g, [-half_ln2, half_ln2], 5, error=True)
show("expm1 g", coefficients, error * half_ln2 ** 2)  # relative to r

quarter_turn = mp.pi / 2
s = lambda z: (mp.sin(mp.sqrt(z)) / mp.sqrt(z) - 1) / z if z > tiny else -mp.mpf(1) / 6 + z / 120
coefficients, error = mp.chebyfit(s, [0, quarter_turn ** 2], 5, error=True)
show("sin s", coefficients, error * quarter_turn ** 3)  # absolute

tan_eighth_pi = mp.tan(mp.pi / 8)
a = lambda z: (mp.atan(mp.sqrt(z)) / mp.sqrt(z) - 1) / z if z > tiny else -mp.mpf(1) / 3 + z / 5
coefficients, error = mp.chebyfit(a, [0, tan_eighth_pi ** 2], 5, error=True)
show("atan a", coefficients, error * tan_eighth_pi ** 3)  # absolute

ln2_high = leading_bits(mp.log(2), 16)
print("ln 2 = %.17g + %.9g" % (ln2_high, single(mp.log(2) - ln2_high)))
pi_high = leading_bits(mp.pi, 8)
pi_middle = leading_bits(mp.pi - pi_high, 8)
print("pi = %.17g + %.17g + %.9g" % (pi_high, pi_middle, single(mp.pi - pi_high - pi_middle)))
print("tan (pi/8) = %.9g, 1/pi = %.9g, log2 (e) = %.9g" % (single(tan_eighth_pi), single(1 / mp.pi), single(1 / mp.log(2))))
