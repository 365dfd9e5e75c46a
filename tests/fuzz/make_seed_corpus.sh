#!/usr/bin/env bash
# Fills a folder with the fuzz target's seeds: our free pictures and, when the
# peer collection is at hand, the PCX files written by other programs.
# Usage: make_seed_corpus.sh OUT_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
out="$1"
rm -rf "$out"
mkdir -p "$out"
n=0
add() {
  # Names by content, so the same file from two places is one seed.
  cp "$1" "$out/$(sha1sum "$1" | cut -c1-16)"
  n=$((n + 1))
}
for f in "$here"/pictures/*.pcx; do [ -f "$f" ] && add "$f"; done
# TREIZE_PEER_PCX names the peer folder; otherwise it is looked for where the
# test suites look for it.
peer="${TREIZE_PEER_PCX:-}"
for candidate in "$here/../shared/peer-pcx"; do
  [ -z "$peer" ] && [ -d "$candidate" ] && peer="$candidate"
done
if [ -n "$peer" ] && [ -d "$peer" ]; then
  while IFS= read -r -d '' f; do add "$f"; done \
    < <(find "$peer" -type f \( -iname '*.pcx' -o -iname '*.bin' \) -print0 | sort -z)
fi
echo "seed corpus: $(ls "$out" | wc -l) files from $n" >&2
