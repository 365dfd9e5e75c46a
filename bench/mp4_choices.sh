#!/usr/bin/env bash
# The MP4's quality and preset choices side by side with the ffmpeg command
# line on the same frames: for each choice, the size, the sharpness against the
# lossless archive enlarged by exact 5 x 6 replication (in RGB: PSNR and SSIM
# through ffmpeg's bicubic scaler, and PSNR as the two ways players widen
# chroma show it: interpolated at the file's chroma siting, and repeated) and
# the speed against real time on a given number of cores, of treize-tool's MP4
# and of `ffmpeg -c:v libx264` encoding that same enlargement at the same
# choice. A choice PRESET:QUALITY:444 is the ffmpeg command line in 4:4:4
# (High 4:4:4, which many players cannot show) alone.
# Usage: bench/mp4_choices.sh [--cores N | --on CPU-LIST] [--range "--from A --to B" | --whole]
#        [treize-tool] [choice...]
# (default: the first 2 cores, the fountain, and a spread of choices).
set -euo pipefail
cd "$(dirname "$0")/.."
cores=2
on=""
range="--from run_fountain --to run_fountain"
while [ $# -gt 0 ]; do
    case $1 in
        --cores) cores=$2; shift 2 ;;
        --on) on=$2; shift 2 ;;
        --range) range=$2; shift 2 ;;
        --whole) range=""; shift ;;
        *) break ;;
    esac
done
tool=${1:-build/bin/treize-tool}
shift || true
choices=("$@")
[ ${#choices[@]} -eq 0 ] && choices=(ultrafast:20 ultrafast:21 veryfast:23 faster:23 medium:26 ultrafast:30:444)
[ -n "$on" ] || on="0-$((cores - 1))"
pin=(taskset -c "$on")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2086
"$tool" record -q --seed 1 --pictures pictures $range "$work/exact.mkv"
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/exact.mkv")

# Compares `1` with the archive, picture by picture (the files hold the same
# pictures in the same order; each is given the N-th 70th of a second, as the
# containers count time apart): "PSNR SSIM PSNR-interpolated PSNR-repeated".
compare() {
    local siting=":in_h_chr_pos=0:in_v_chr_pos=128" out
    [ "$(ffprobe -v error -show_entries stream=chroma_location -of csv=p=0 "$1")" = center ] &&
        siting=":in_h_chr_pos=128:in_v_chr_pos=128"
    [ "$(ffprobe -v error -show_entries stream=pix_fmt -of csv=p=0 "$1")" = yuv444p ] && siting=""
    local rgb="in_color_matrix=bt709:in_range=limited:flags"
    out=$(ffmpeg -hide_banner -nostats -threads 4 -i "$work/exact.mkv" -i "$1" -filter_complex \
        "[0:v]setpts=N/(70*TB),scale=1600:1200:flags=neighbor,format=rgb24,split=4[e1][e2][e3][e4];
         [1:v]setpts=N/(70*TB),split=3[v1][v2][v3];
         [v1]scale=$rgb=bicubic+accurate_rnd+full_chroma_int,format=rgb24,split[s1][s2];
         [v2]scale=$rgb=bilinear+accurate_rnd+full_chroma_int$siting,format=rgb24[s3];
         [v3]scale=$rgb=neighbor+accurate_rnd+full_chroma_int,format=rgb24[s4];
         [s1][e1]psnr=shortest=1[p1];[s2][e2]ssim=shortest=1[p2];[s3][e3]psnr=shortest=1[p3];
         [s4][e4]psnr=shortest=1[p4];[p1][p2][p3][p4]hstack=4" \
        -fps_mode passthrough -f null - 2>&1)
    local psnr
    psnr=$(sed -n 's/.*Parsed_psnr_\([0-9]*\).*PSNR .*average:\([0-9.inf]*\).*/\1 \2/p' <<<"$out" | sort -n | awk '{print $2}')
    printf '%s %s %s\n' "$(sed -n 1p <<<"$psnr")" "$(sed -n 's/.*SSIM .*All:\([0-9.]*\).*/\1/p' <<<"$out")" \
        "$(sed -n 2,3p <<<"$psnr" | tr '\n' ' ')"
}

# Runs the command, prints its wall time in seconds; a failure ends the bench.
timed() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/errors" || { cat "$work/errors" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

row() {
    local psnr ssim interpolated repeated
    read -r psnr ssim interpolated repeated < <(compare "$3")
    printf '%-18s %-9s %8.1f %7.2f %7s %7.2f %7.2f %6.1fx\n' "$1" "$2" "$(du -b "$3" | awk '{print $1 / 1e6}')" \
        "$psnr" "$ssim" "$interpolated" "$repeated" "$(echo "$length / $4" | bc -l)"
}

echo "range: ${range:-the whole demo} (${length} s), cores $on"
printf '%-18s %-9s %8s %7s %7s %7s %7s %7s\n' choice encoder MB PSNR SSIM interp repeat speed
for choice in "${choices[@]}"; do
    IFS=: read -r preset quality chroma <<<"$choice"
    rm -f "$work/treize.mp4" "$work/ffmpeg.mp4"
    if [ "${chroma:-420}" = 420 ]; then
        # shellcheck disable=SC2086
        wall=$(timed "${pin[@]}" "$tool" record -q --seed 1 --pictures pictures $range \
            --preset "$preset" --quality "$quality" "$work/treize.mp4")
        row "$choice" treize "$work/treize.mp4" "$wall"
    fi
    # The recorder's own x264 settings: no B-frames, and CABAC with a second
    # reference picture at "ultrafast".
    params=()
    [ "$preset" = ultrafast ] && params=(-x264-params cabac=1:ref=2)
    wall=$(timed "${pin[@]}" ffmpeg -y -i "$work/exact.mkv" \
        -vf "scale=1600:1200:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv${chroma:-420}p" \
        -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
        -c:v libx264 -preset "$preset" -crf "$quality" "${params[@]}" -bf 0 -fps_mode passthrough "$work/ffmpeg.mp4")
    row "$choice" ffmpeg "$work/ffmpeg.mp4" "$wall"
done
