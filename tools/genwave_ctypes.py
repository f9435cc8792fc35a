#!/usr/bin/env python3
"""A Python host of eobwave: calls genwave through ctypes and prints a summary.

    python3 tools/genwave_ctypes.py [path/to/libeobwave.so] [--out FILE]

genwave hands back four buffers from malloc (h+, hx, the epoch of the first
sample and the sample count); the host copies what it needs and releases them
with free. A failed call leaves the four pointers null.
"""
import ctypes
import math
import os
import sys


def load(path):
    lib = ctypes.CDLL(path)
    dp = ctypes.POINTER(ctypes.c_double)
    sp = ctypes.POINTER(ctypes.c_size_t)
    lib.genwave.restype = None
    lib.genwave.argtypes = [ctypes.POINTER(dp), ctypes.POINTER(dp), ctypes.POINTER(dp), ctypes.POINTER(sp)] + \
        [ctypes.c_double] * 8 + [ctypes.c_int] + [ctypes.c_double] * 7
    return lib


def genwave(lib, m1, m2, chi1, chi2, f_min, e0=0.0, distance=100.0, inclination=0.0, phi=0.0, phic=0.0,
            delta_t=1.0 / 4096, only_l2=False):
    """Returns (t, hplus, hcross) as lists, t in seconds (0 at the peak), or None when the run fails."""
    dp = ctypes.POINTER(ctypes.c_double)
    hp, hc, epoch = dp(), dp(), dp()
    length = ctypes.POINTER(ctypes.c_size_t)()
    lib.genwave(ctypes.byref(hp), ctypes.byref(hc), ctypes.byref(epoch), ctypes.byref(length), m1, m2, *chi1, *chi2,
                int(only_l2), f_min, e0, distance, inclination, phi, phic, delta_t)
    if not hp or not hc or not epoch or not length:
        return None
    # free as the process resolves it, which is the one that pairs with the
    # library's malloc (also when a sanitizer runtime replaces both).
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    try:
        n = length[0]
        t0 = epoch[0]
        return [t0 + k * delta_t for k in range(n)], hp[:n], hc[:n]
    finally:
        for buf in (hp, hc, epoch, length):
            libc.free(ctypes.cast(buf, ctypes.c_void_p))


def main(argv):
    out = None
    if "--out" in argv:
        i = argv.index("--out")
        out = argv[i + 1]
        del argv[i:i + 2]
    here = os.path.dirname(os.path.abspath(__file__))
    path = argv[1] if len(argv) > 1 else os.path.join(here, "..", "build", "libeobwave.so")
    lib = load(path)
    # A short precessing binary: 40 + 20 solar masses from 30 Hz.
    result = genwave(lib, 40.0, 20.0, (0.3, 0.1, 0.4), (-0.2, 0.3, 0.1), f_min=30.0, e0=0.0, distance=400.0,
                     inclination=0.7, phic=0.5)
    if result is None:
        print("genwave failed", file=sys.stderr)
        return 1
    t, hp, hc = result
    amp = [math.hypot(a, b) for a, b in zip(hp, hc)]
    k = max(range(len(amp)), key=amp.__getitem__)
    print(f"{len(t)} samples from t = {t[0]:.4f} s, peak |h| = {amp[k]:.4e} at t = {t[k]:.4f} s")
    ok = len(t) > 0 and t[0] < 0.0 and all(math.isfinite(x) for x in hp + hc) and abs(t[k]) < 0.05
    if out:
        with open(out, "w") as f:
            f.write("# t[s] h_plus h_cross\n")
            for row in zip(t, hp, hc):
                f.write("%.10f %.16e %.16e\n" % row)
    # A failed call leaves the pointers null: a spin norm above 1 is refused.
    ok = ok and genwave(lib, 40.0, 20.0, (0.0, 0.0, 1.5), (0.0, 0.0, 0.0), f_min=30.0) is None
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
