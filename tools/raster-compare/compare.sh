#!/usr/bin/env bash
# Paints the sample chart, ranking, heatmap and map documents with tarn's
# rasteriser and with rsvg-convert, prints how much they differ and writes
# side-by-side pictures (tarn left, rsvg right, differences below) to look at.
#
#   tools/raster-compare/compare.sh [build-dir] [output-dir]
#
# The samples come from make_samples.mjs (rerun it to change them).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/raster-compare}
mkdir -p "$out"
cmake --build "$build" --target tarn_svg2png tarn_png_compare -j2 >/dev/null
for svg in "$root"/bench/data/raster/*.svg; do
  name=$(basename "$svg" .svg)
  "$build/tarn_svg2png" "$svg" "$out/$name.tarn.png"
  rsvg-convert "$svg" -o "$out/$name.rsvg.png"
  printf '%-8s ' "$name"
  "$build/tarn_png_compare" "$out/$name.tarn.png" "$out/$name.rsvg.png" "$out/$name.side-by-side.png"
done
echo "pictures in $out"
