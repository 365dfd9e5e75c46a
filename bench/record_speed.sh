#!/usr/bin/env bash
# The whole demo recorded, against real time: a trace alone, then each output
# format, on a given number of cores. Prints the virtual length (from the
# trace), then one table per core count: wall time, speed and size per format.
# Usage: bench/record_speed.sh [--cores N]... [treize-tool] [formats...]
# --cores N pins every run to the first N cores (taskset); "all" leaves them
# unpinned; it may be given more than once (default: 2, then all).
# Formats: trace mkv mp4 mp4-60 gif png (default: trace mkv mp4 png).
set -euo pipefail
cd "$(dirname "$0")/.."
core_counts=()
while [ $# -gt 0 ]; do
    case $1 in
        --cores) core_counts+=("${2:?--cores needs a count or all}"); shift 2 ;;
        --cores=*) core_counts+=("${1#--cores=}"); shift ;;
        *) break ;;
    esac
done
[ ${#core_counts[@]} -eq 0 ] && core_counts=(2 all)
tool=${1:-build/bin/treize-tool}
shift || true
formats=("$@")
[ ${#formats[@]} -eq 0 ] && formats=(trace mkv mp4 png)
available=$(nproc --all)
for cores in "${core_counts[@]}"; do
    if [ "$cores" != all ] && ! { [[ $cores =~ ^[1-9][0-9]*$ ]] && [ "$cores" -le "$available" ]; }; then
        echo "--cores: $cores is not all or a count from 1 to $available" >&2
        exit 2
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds_now() { date +%s.%N; }

"$tool" record --seed 1 --pictures pictures --trace "$work/trace.jsonl" 2>/dev/null
virtual_s=$(tail -1 "$work/trace.jsonl" | sed 's/.*"virtual_ms":\([0-9.]*\).*/\1/' | awk '{print $1 / 1000}')
scenes=$(grep -c '"presents"' "$work/trace.jsonl")
echo "whole demo: $scenes scenes, ${virtual_s} s of virtual time (period pace, seed 1); $available cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

for cores in "${core_counts[@]}"; do
    if [ "$cores" = all ]; then
        pin=()
        echo "all $available cores:"
    else
        pin=(taskset -c "0-$((cores - 1))")
        echo "$cores cores (taskset -c 0-$((cores - 1))):"
    fi
    printf '%-8s %10s %10s %10s\n' format wall_s speed size_MB
    for format in "${formats[@]}"; do
        case $format in
            trace)  args=(--trace "$work/t.jsonl") ;;
            mkv)    args=("$work/demo.mkv") ;;
            mp4)    args=("$work/demo.mp4") ;;
            mp4-60) args=(--fps 60 "$work/demo60.mp4") ;;
            gif)    args=("$work/demo.gif") ;;
            png)    args=("$work/frames/") ;;
            *) echo "unknown format $format" >&2; exit 2 ;;
        esac
        start=$(seconds_now)
        "${pin[@]}" "$tool" record --seed 1 --pictures pictures "${args[@]}" 2>/dev/null
        end=$(seconds_now)
        last=${args[${#args[@]}-1]}
        size=$(du -sb "$last" | awk '{printf "%.1f", $1 / 1e6}')
        awk -v f="$format" -v s="$start" -v e="$end" -v v="$virtual_s" -v z="$size" \
            'BEGIN { printf "%-8s %10.2f %9.1fx %10s\n", f, e - s, v / (e - s), z }'
        rm -rf "$last"
    done
done
