#!/usr/bin/env bash
# How close the shared MP4 comes to the pictures: the whole demo recorded as
# the lossless archive and as MP4, the archive enlarged to the MP4's size
# (1600 x 1200, or what --size gives) by exact replication, and ffmpeg's PSNR
# of the MP4 against it in RGB, picture by picture (the two files hold the same
# pictures in the same order; each is given the N-th 70th of a second, as the
# two containers count time apart).
# Usage: bench/video_quality.sh [treize-tool] [more record options for the MP4...]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/bin/treize-tool}
shift || true
dimensions=1600x1200
previous=
for option in "$@"; do
    [ "$previous" = --size ] && dimensions=$option
    previous=$option
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" record --seed 1 --pictures pictures "$work/demo.mkv" 2>/dev/null
"$tool" record --seed 1 --pictures pictures "$@" "$work/demo.mp4" 2>/dev/null
psnr=$(ffmpeg -hide_banner -nostats -i "$work/demo.mkv" -i "$work/demo.mp4" -filter_complex \
    "[0:v]setpts=N/(70*TB),scale=${dimensions%x*}:${dimensions#*x}:flags=neighbor,format=rgb24[exact];
     [1:v]setpts=N/(70*TB),scale=in_color_matrix=bt709:in_range=limited:flags=bicubic+accurate_rnd+full_chroma_int,format=rgb24[shared];
     [shared][exact]psnr=shortest=1" \
    -fps_mode passthrough -f null - 2>&1 | sed -n 's/.*PSNR r:\([0-9.]*\) g:\([0-9.]*\) b:\([0-9.]*\) average:\([0-9.inf]*\).*/\4 (r \1, g \2, b \3)/p')
size=$(du -b "$work/demo.mp4" | awk '{printf "%.1f", $1 / 1e6}')
echo "mp4 ${*:-(default settings)}: ${size} MB, PSNR ${psnr} dB against the exact ${dimensions} enlargement"
