#!/usr/bin/env bash
# What terrain-view adds to the viewer's own start: the build installed into a temporary prefix,
# then the launcher and the bare viewer each run without a display, so the viewer ends at once
# and what remains is the launcher's work before it hands over (key, cache lookup, import).
#   bash benchmarks/launcher_benchmark.sh [BUILD_DIR]
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export XDG_CACHE_HOME=$work/cache
unset DISPLAY
cd "$work"
head -c $((64 * 64 * 2)) /dev/urandom >small.r16
head -c $((3601 * 3601 * 2)) /dev/urandom >large.r16

# Median wall time in milliseconds of RUNS runs of the command; SETUP runs before each one.
median_ms() {
    local runs=$1 setup=$2
    shift 2
    local times=() start
    for _ in $(seq "$runs"); do
        eval "$setup"
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        times+=($((($(date +%s%N) - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

launcher=$prefix/bin/terrain-view
viewer_alone=$(cd "$prefix/share/terrain-viewer" && median_ms 20 : "$prefix/bin/terrain")
echo "viewer alone, failing at once without a display: $viewer_alone ms (median of 20)"
report() {
    local what=$1 runs=$2 setup=$3
    shift 3
    local ms
    ms=$(median_ms "$runs" "$setup" "$@")
    echo "$what: $ms ms, $((ms - viewer_alone)) ms added (median of $runs)"
}
report "default scene" 20 : "$launcher"
for size in small:64 large:3601; do
    name=${size%%:*}
    side=${size#*:}
    options=("$name.r16" --raw-size "${side}x${side}")
    # shellcheck disable=SC2016 # expanded before each run
    report "$name raw ${side}x${side}, first run (import)" 5 'rm -rf "$XDG_CACHE_HOME"' \
        "$launcher" "${options[@]}"
    report "$name raw ${side}x${side}, repeated" 20 : "$launcher" "${options[@]}"
done
