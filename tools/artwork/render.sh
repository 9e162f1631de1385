#!/bin/sh
# Renders the program's pictures from artwork.py into the .ico and .bmp files in app/res, which
# are committed: a build never runs this script.
#
# Needs these Debian packages:
#   python3       draws the pictures as SVG, packs and checks the icons and bitmaps
#   librsvg2-bin  rsvg-convert, which renders each SVG at its size
#   icoutils      icotool, which lists the packed icons as a second opinion
#
#   tools/artwork/render.sh                     render, pack and check
#   tools/artwork/render.sh --sheet SHEET.png   also write a contact sheet of every picture
#
# With CBRC set to a built resource compiler (build/<dir>/tools/rc/cbrc), the files are also
# read by the program's own icon and bitmap readers, through a resource script naming them all.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
res=$(cd "$here/../../app/res" && pwd)
sheet=
case "${1:-}" in
  --sheet) sheet=${2:?"--sheet needs the path of the PNG to write"} ;;
  "") ;;
  *) echo "usage: $0 [--sheet SHEET.png]" >&2; exit 2 ;;
esac

missing=
need() {
  command -v "$1" >/dev/null 2>&1 || missing="$missing $2"
}
need python3 python3
need rsvg-convert librsvg2-bin
need icotool icoutils
if [ -n "$missing" ]; then
  echo "render.sh: missing Debian packages:$missing (apt-get install$missing)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/artwork.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$here/artwork.py" svg "$work"
for svg in "$work"/*.svg; do
  rsvg-convert --format=png --output="${svg%.svg}.png" "$svg"
done
python3 "$here/artwork.py" pack "$work" "$res"

echo "Checking the packed files:"
python3 "$here/artwork.py" check "$res"
for ico in "$res"/*.ico; do
  echo "$(basename "$ico"):"
  icotool --list "$ico" | sed 's/^/  /'
done
if [ -n "${CBRC:-}" ]; then
  python3 "$here/artwork.py" rc "$work/check.rc"
  "$CBRC" --cpp "${CC:-cc}" -I "$res" -o "$work/check.cpp" "$work/check.rc"
  echo "The resource compiler read every file."
fi

if [ -n "$sheet" ]; then
  python3 "$here/artwork.py" sheet "$work" "$res" "$work/sheet.svg"
  rsvg-convert --format=png --output="$sheet" "$work/sheet.svg"
  echo "Contact sheet: $sheet"
fi
