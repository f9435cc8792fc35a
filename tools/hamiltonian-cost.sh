#!/usr/bin/env bash
# Instructions per precessing Hamiltonian evaluation and the share of the
# instructions spent outside the Hamiltonian, measured with callgrind on one
# benchmark binary (default: the precessing eccentric one) of the dump
# program built against a library build directory.
#
#   tools/hamiltonian-cost.sh [BUILD_DIR] [CASE] [road|genwave]
#
# The share counts the road itself (roadbench::runRoad) or the genwave call,
# not the writing of the dump. KEEP=1 keeps the temporary directory (callgrind output included).
set -euo pipefail
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
build=$(realpath "${1:-$root/build}")
case=${2:-q2PrecEcc20Hz}
what=${3:-road}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/eob-cost.XXXXXX")
trap '[ -n "${KEEP:-}" ] && echo "kept $tmp" || rm -rf "$tmp"' EXIT

g++ -std=c++20 -O2 -g -DNDEBUG -DEOBWAVE_INTERNAL -I"$root" -I"$root/include" -I"$root/support" \
  "$root/tools/dumpOutputs.cpp" -L"$build" -leobwave -lgsl -lgslcblas -lm -Wl,-rpath,"$build" -o "$tmp/dump"
cd "$tmp"
valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$tmp/dump" "$tmp" "--$what" "$case" >/dev/null 2>&1

callgrind_annotate --auto=no --inclusive=yes "$tmp/cg.out" >"$tmp/inclusive.txt" 2>/dev/null
callgrind_annotate --auto=no --inclusive=yes --threshold=100 --tree=caller "$tmp/cg.out" >"$tmp/callers.txt" 2>/dev/null
python3 - "$tmp/inclusive.txt" "$tmp/callers.txt" "$case" "$what" <<'EOF'
import re, sys
inclusive, callers, case, what = sys.argv[1:5]

def cost(name):
    for line in open(inclusive):
        if name in line:
            return int(line.split()[0].replace(',', ''))
    raise SystemExit(f"no cost for {name}")

# Calls: the sum of the caller lines above the function's own line.
calls, block = 0, []
for line in open(callers):
    if line.strip() == '':
        block = []
        continue
    block.append(line)
    if '*  ' in line and 'pHamiltonianPrec.cpp:VekSimIMRSpinPrecEOBHamiltonian ' in line:
        for b in block[:-1]:
            m = re.search(r'\(([\d,]+)x\)', b)
            if m:
                calls += int(m.group(1).replace(',', ''))
        break
ham = cost('pHamiltonianPrec.cpp:VekSimIMRSpinPrecEOBHamiltonian ')
road = cost('roadbench::runRoad' if what == 'road' else 'genwave.cpp:genwave ')
print(f"{case}: {calls} precessing Hamiltonian evaluations, {ham / calls:.0f} instructions each")
print(f"{what} {road} instructions, Hamiltonian {ham} ({100 * ham / road:.1f}%), outside {100 * (road - ham) / road:.1f}%")
EOF
