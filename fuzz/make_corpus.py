#!/usr/bin/env python3
"""Writes the seed corpus of the entries' fuzz target (fuzz/corpus/).

Each seed is the byte string that entry::decode (tests/entryContract.h) reads
as one call: the bytes are laid out in decode's order. A selector byte below
216 picks an ordinary value from the unit number that follows it; at or above
216 it picks an edge value.
"""
import os
import sys

EDGE = 216
GENWAVE, EVOLVE, ADAPTIVE, SA, CONSERV = range(5)


def unit(u):
    v = max(0, min(65535, round(u * 65535)))
    return [v >> 8, v & 255]


def real(u=0.5, edge=None):
    # edge: index into the breaking values, then the parameter's own values
    return ([EDGE + edge] if edge is not None else [0]) + unit(u)


def spin(kind="aligned", u=(0.5, 0.5, 0.5), edge=0):
    sel = {"aligned": 0, "precessing": 130, "edge": EDGE + edge}[kind]
    return [sel] + unit(u[0]) + unit(u[1]) + unit(u[2])


def call(entry=GENWAVE, mass_sel=0, mass_total=0.5, q=0.2, mass_extra=None, s1=None, s2=None, only_l2=0,
         f_min=None, circular=200, e0=None, distance=None, angles=None, dt_sel=2, dt_extra=None, settings=None,
         flag_z=1, version=0, radius=0, conserve=0, nulls=0, attach=1):
    b = [entry, mass_sel] + unit(mass_total) + unit(q)
    if mass_extra is not None:
        b.append(mass_extra)
    b += s1 or spin()
    b += s2 or spin()
    b.append(only_l2)
    b += f_min or real(0.6)
    b.append(circular)
    b += e0 or real(0.0)
    b += distance or real(0.01)
    for a in angles or (real(0.55), real(0.52), real(0.51)):
        b += a
    b.append(dt_sel)
    if dt_extra is not None:
        b.append(dt_extra)
    b += settings or [0]
    b += [flag_z, version, radius, conserve, nulls, attach]
    return bytes(b)


# Breaking values (order of kBreaking): 0, -0, NaN, inf, -inf, denormal,
# -denormal, 1e300, -1e300, -1, 1e-300.
ZERO, NZERO, NAN, INF, NINF, DENORM, NDENORM, BIG, NBIG, MINUS1, TINY = range(11)

SEEDS = {
    # Ordinary runs of every entry.
    "genwave_aligned": call(GENWAVE),
    "genwave_precessing": call(GENWAVE, s1=spin("precessing", (0.8, 0.6, 0.7)), s2=spin("precessing", (0.3, 0.7, 0.6))),
    "genwave_eccentric": call(GENWAVE, circular=200, e0=real(0.8)),
    "evolve_precessing_eccentric": call(EVOLVE, s1=spin("precessing", (0.7, 0.4, 0.9)), e0=real(0.5)),
    "evolve_adaptive_aligned": call(ADAPTIVE, s1=spin("aligned", (0, 0, 0.9))),
    "evolve_SA_eccentric": call(SA, e0=real(0.7), attach=1),
    "evolve_SA_attach_only": call(SA, attach=0),
    "evolve_conserv": call(CONSERV, s1=spin("precessing", (0.7, 0.4, 0.9))),
    "evolve_conserv_semilatus": call(CONSERV, settings=[250] + real(0.5) + real(0.5)),
    # Edges of the masses: q = 100 exactly, 100.0001, 500; a NaN mass.
    "genwave_q100": call(GENWAVE, mass_sel=EDGE + 0, dt_sel=EDGE + 3),
    "evolve_q100_0001": call(EVOLVE, mass_sel=EDGE + 1),
    "conserv_q500": call(CONSERV, mass_sel=EDGE + 2),
    "evolve_SA_nan_mass": call(SA, mass_sel=EDGE + 4, mass_extra=NAN),
    "genwave_zero_mass": call(GENWAVE, mass_sel=EDGE + 5, mass_extra=ZERO),
    # Spins: norm exactly 1, one ulp above, just above from components.
    "evolve_spin_norm_1": call(EVOLVE, s1=spin("edge", edge=0)),
    "genwave_spin_ulp_above_1": call(GENWAVE, s1=spin("edge", edge=1)),
    "evolve_SA_spin_above_1": call(SA, s2=spin("edge", edge=4)),
    "conserv_spin_components_above_1": call(CONSERV, s1=spin("edge", edge=2)),
    # Frequencies far above the highest start, and low.
    "genwave_fmin_far_above": call(GENWAVE, f_min=real(0, 11)),
    "evolve_SA_fmin_nan": call(SA, f_min=real(0, NAN)),
    "evolve_fmin_low": call(EVOLVE, f_min=real(0, 12)),
    # Eccentricity just below 1, 1, negative zero, denormal.
    "genwave_e0_below_1": call(GENWAVE, e0=real(0, 11)),
    "evolve_SA_e0_1": call(SA, e0=real(0, 12)),
    "evolve_e0_denormal": call(EVOLVE, e0=real(0, DENORM)),
    # Sampling at and beyond the Nyquist limit, too fine to store, zero.
    "genwave_dt_nyquist": call(GENWAVE, dt_sel=EDGE + 0),
    "evolve_dt_beyond_nyquist": call(EVOLVE, dt_sel=EDGE + 1),
    "genwave_dt_too_fine": call(GENWAVE, dt_sel=EDGE + 2),
    "evolve_SA_dt_denormal": call(SA, dt_sel=EDGE + 4, dt_extra=DENORM),
    # Distance and angles.
    "genwave_distance_inf": call(GENWAVE, distance=real(0, INF)),
    "genwave_phic_nan": call(GENWAVE, angles=(real(0.5), real(0.5), real(0, NAN))),
    "evolve_inclination_huge": call(EVOLVE, angles=(real(0, BIG), real(0.5), real(0.5))),
    # Settings: step back, overrides, explicit start, version, stop radius.
    "evolve_stepback_nan": call(EVOLVE, settings=[150 + 4]),
    "evolve_SA_stepback_huge": call(SA, settings=[150 + 8]),
    "evolve_overrides": call(EVOLVE, settings=[190] + real(0.5) + real(0.5) + real(0.5) + real(0.5)),
    "evolve_overrides_nan_K": call(EVOLVE, settings=[190] + real(0, NAN) + real(0.5) + real(0.5) + real(0.5)),
    "evolve_explicit_start": call(EVOLVE, settings=[220] + real(0.5) + real(0.5) + real(0.5) + real(0.5)),
    "evolve_SA_explicit_start_inside": call(SA, settings=[220] + real(0, 11) + real(0.5) + real(0.5) + real(0.5)),
    "genwave_version0": call(GENWAVE, version=204, e0=real(0.8)),
    "evolve_SA_version3": call(SA, version=201, e0=real(0.8)),
    "genwave_radius_inf": call(GENWAVE, radius=207, e0=real(0.8)),
    "evolve_SA_radius_2_53": call(SA, radius=209, e0=real(0.8)),
    "conserv_negative_time": call(CONSERV, conserve=201),
    # Null arguments.
    "evolve_null_settings": call(EVOLVE, nulls=240),
    "genwave_null_length": call(GENWAVE, nulls=244),
    "evolve_SA_null_modes": call(SA, nulls=242),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
