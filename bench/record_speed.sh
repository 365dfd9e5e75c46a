#!/usr/bin/env bash
# The whole demo recorded, against real time: a trace alone, then each output
# format. Prints the virtual length (from the trace), the wall time and the
# speed for each. Usage: bench/record_speed.sh [treize-tool] [formats...]
# (formats: trace mkv mp4 mp4-60 gif png; default: trace mkv mp4).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/bin/treize-tool}
shift || true
formats=("$@")
[ ${#formats[@]} -eq 0 ] && formats=(trace mkv mp4)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds_now() { date +%s.%N; }

"$tool" record --seed 1 --pictures pictures --trace "$work/trace.jsonl" 2>/dev/null
virtual_s=$(tail -1 "$work/trace.jsonl" | sed 's/.*"virtual_ms":\([0-9.]*\).*/\1/' | awk '{print $1 / 1000}')
scenes=$(grep -c '"presents"' "$work/trace.jsonl")
echo "whole demo: $scenes scenes, ${virtual_s} s of virtual time (period pace, seed 1); $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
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
    "$tool" record --seed 1 --pictures pictures "${args[@]}" 2>/dev/null
    end=$(seconds_now)
    last=${args[${#args[@]}-1]}
    size=$(du -sb "$last" | awk '{printf "%.1f", $1 / 1e6}')
    awk -v f="$format" -v s="$start" -v e="$end" -v v="$virtual_s" -v z="$size" \
        'BEGIN { printf "%-8s %10.2f %9.1fx %10s\n", f, e - s, v / (e - s), z }'
    rm -rf "$last"
done
