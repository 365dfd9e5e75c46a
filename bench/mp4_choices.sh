#!/usr/bin/env bash
# The MP4's quality and preset choices side by side with the ffmpeg command
# line on the same frames: for each choice, the size, the PSNR and SSIM (RGB,
# against the lossless archive enlarged by exact 5 x 6 replication) and the
# speed against real time on a given number of cores, of treize-tool's MP4 and
# of `ffmpeg -c:v libx264` encoding that same enlargement at the same choice.
# Usage: bench/mp4_choices.sh [--cores N] [--range "--from A --to B"] [treize-tool] [preset:quality...]
# (default: 2 cores, the fountain, and a spread of choices).
set -euo pipefail
cd "$(dirname "$0")/.."
cores=2
range="--from run_fountain --to run_fountain"
while [ $# -gt 0 ]; do
    case $1 in
        --cores) cores=$2; shift 2 ;;
        --range) range=$2; shift 2 ;;
        *) break ;;
    esac
done
tool=${1:-build/bin/treize-tool}
shift || true
choices=("$@")
[ ${#choices[@]} -eq 0 ] && choices=(ultrafast:20 superfast:23 veryfast:20 veryfast:23 veryfast:26 faster:23 medium:20 medium:23)
pin=(taskset -c "0-$((cores - 1))")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2086
"$tool" record -q --seed 1 --pictures pictures $range "$work/exact.mkv"
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/exact.mkv")

# Compares `1` with the archive, picture by picture (the files hold the same
# pictures in the same order; each is given the N-th 70th of a second, as the
# containers count time apart): "PSNR SSIM".
compare() {
    local out
    out=$(ffmpeg -hide_banner -nostats -threads 4 -i "$work/exact.mkv" -i "$1" -filter_complex \
        "[0:v]setpts=N/(70*TB),scale=1600:1200:flags=neighbor,format=rgb24,split[e1][e2];
         [1:v]setpts=N/(70*TB),scale=in_color_matrix=bt709:in_range=limited:flags=bicubic+accurate_rnd+full_chroma_int,format=rgb24,split[s1][s2];
         [s1][e1]psnr=shortest=1[p];[s2][e2]ssim=shortest=1[q];[p][q]hstack" \
        -fps_mode passthrough -f null - 2>&1)
    printf '%s %s\n' "$(sed -n 's/.*PSNR .*average:\([0-9.inf]*\).*/\1/p' <<<"$out")" \
        "$(sed -n 's/.*SSIM .*All:\([0-9.]*\).*/\1/p' <<<"$out")"
}

# Runs the command, prints its wall time in seconds; a failure ends the bench.
timed() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/errors" || { cat "$work/errors" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

echo "range: ${range} (${length} s), ${cores} cores"
printf '%-14s %-9s %9s %7s %7s %7s\n' choice encoder MB PSNR SSIM speed
for choice in "${choices[@]}"; do
    preset=${choice%%:*}
    quality=${choice##*:}
    # shellcheck disable=SC2086
    rm -f "$work/treize.mp4" "$work/ffmpeg.mp4"
    wall=$(timed "${pin[@]}" "$tool" record -q --seed 1 --pictures pictures $range \
        --preset "$preset" --quality "$quality" "$work/treize.mp4")
    read -r psnr ssim < <(compare "$work/treize.mp4")
    printf '%-14s %-9s %9.1f %7s %7s %6.1fx\n' "$choice" treize "$(du -b "$work/treize.mp4" | awk '{print $1 / 1e6}')" \
        "$psnr" "$ssim" "$(echo "$length / $wall" | bc -l)"
    wall=$(timed "${pin[@]}" ffmpeg -y -i "$work/exact.mkv" -vf scale=1600:1200:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p \
        -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
        -c:v libx264 -preset "$preset" -crf "$quality" -bf 0 -fps_mode passthrough "$work/ffmpeg.mp4")
    read -r psnr ssim < <(compare "$work/ffmpeg.mp4")
    printf '%-14s %-9s %9.1f %7s %7s %6.1fx\n' "$choice" ffmpeg "$(du -b "$work/ffmpeg.mp4" | awk '{print $1 / 1e6}')" \
        "$psnr" "$ssim" "$(echo "$length / $wall" | bc -l)"
done
