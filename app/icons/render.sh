#!/usr/bin/env bash
# Renders the committed PNGs from their SVG drawings, so the build itself never needs an SVG
# renderer. Run it after changing a drawing, look at the results, and commit both.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || {
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
    exit 1
}
# 16 and 24 px have drawings of their own, laid out on their pixel grids.
rsvg-convert -w 16 -h 16 tintalo-16.svg -o tintalo-16.png
rsvg-convert -w 24 -h 24 tintalo-24.svg -o tintalo-24.png
for size in 32 48 256; do
    rsvg-convert -w "$size" -h "$size" tintalo.svg -o "tintalo-$size.png"
done
# The Windows program's icon, from the PNGs above.
python3 make-ico.py
