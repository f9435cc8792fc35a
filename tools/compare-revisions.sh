#!/usr/bin/env bash
# Builds the library at two git revisions and compares, bit for bit, the
# outputs of the benchmark binaries written in hexadecimal floating point (%a)
# by one and the same dump program (tools/dumpOutputs.cpp of this tree):
# every row of the extended coarse and fine dynamics of each binary and, where
# the library has the drivers, h+ and hx of genwave with its epoch.
#
#   tools/compare-revisions.sh [-j JOBS] [-k] REV_A REV_B [CASE ...]
#
# A revision is anything git names (a commit, a branch, HEAD~1), or "." for
# this working tree as it is, uncommitted changes included. Each revision is
# checked out in a temporary worktree and built there (RelWithDebInfo, the
# project's own flags). -k keeps the temporary directory. Exit status 0 when
# every case is bit-identical, 1 when any differs or fails, 2 on misuse.
set -euo pipefail

jobs=4
keep=0
while getopts "j:k" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    k) keep=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
  echo "usage: $0 [-j JOBS] [-k] REV_A REV_B [CASE ...]" >&2
  exit 2
fi
revA=$1
revB=$2
shift 2
cases=("$@")

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/eob-compare.XXXXXX")
worktrees=()
cleanup() {
  for wt in "${worktrees[@]}"; do
    git -C "$root" worktree remove --force "$wt" >/dev/null 2>&1 || true
  done
  if [ "$keep" = 1 ]; then
    echo "kept $tmp"
  else
    rm -rf "$tmp"
  fi
}
trap cleanup EXIT

# The dump program and the case list come from this tree for both builds.
mkdir -p "$tmp/dumpsrc/bench"
cp "$root/tools/dumpOutputs.cpp" "$tmp/dumpsrc/"
cp "$root/bench/roadCases.h" "$tmp/dumpsrc/bench/"

# build LABEL REV: library of REV in $tmp/LABEL, dump program linked to it.
build() {
  local label=$1 rev=$2 src
  if [ "$rev" = "." ]; then
    src=$root
  else
    src=$tmp/wt-$label
    git -C "$root" worktree add --detach "$src" "$rev" >/dev/null 2>&1
    worktrees+=("$src")
  fi
  echo "[$label] building $rev ($(git -C "$src" rev-parse --short HEAD)$([ "$rev" = "." ] && echo ", working tree"))"
  cmake -S "$src" -B "$tmp/build-$label" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEOB_BENCH=OFF \
    >"$tmp/cmake-$label.log" 2>&1
  cmake --build "$tmp/build-$label" -j "$jobs" --target eobwave >"$tmp/build-$label.log" 2>&1 ||
    { cat "$tmp/build-$label.log"; exit 1; }
  g++ -std=c++20 -O2 -g -DNDEBUG -DEOBWAVE_INTERNAL -I"$tmp/dumpsrc" -I"$src" -I"$src/include" -I"$src/support" \
    "$tmp/dumpsrc/dumpOutputs.cpp" -L"$tmp/build-$label" -leobwave -lgsl -lgslcblas -lm \
    -Wl,-rpath,"$tmp/build-$label" -o "$tmp/dump-$label"
}

build A "$revA"
build B "$revB"

status=0
for label in A B; do
  mkdir -p "$tmp/out-$label"
  echo "[$label] writing the outputs"
  "$tmp/dump-$label" "$tmp/out-$label" "${cases[@]}" || status=1
done

identical=0
total=0
for f in "$tmp/out-B"/*.txt; do
  [ -e "$tmp/out-A/$(basename "$f")" ] || { echo "$(basename "$f" .txt): only in B"; status=1; }
done
for f in "$tmp/out-A"/*.txt; do
  name=$(basename "$f" .txt)
  total=$((total + 1))
  if [ ! -e "$tmp/out-B/$name.txt" ]; then
    status=1
    echo "$name: only in A"
  elif cmp -s "$f" "$tmp/out-B/$name.txt"; then
    identical=$((identical + 1))
  else
    status=1
    line=$(cmp "$f" "$tmp/out-B/$name.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "$name: DIFFERS (first at line ${line:-?}: A $(wc -l <"$f") lines, B $(wc -l <"$tmp/out-B/$name.txt") lines)"
  fi
done
echo "compare-revisions: $identical of $total outputs bit-identical ($revA vs $revB)"
exit $status
