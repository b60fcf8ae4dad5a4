#!/usr/bin/env bash
# Makes the Windows wizard's pictures from the Qt wizard's (the same art), so
# the two faces show the same icon, banner and open button. Run it after
# changing a picture under src/qt/resources/ and commit the results; the
# build itself needs no image tools. Needs ImageMagick (Debian: imagemagick).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
from="$here/src/qt/resources"
to="$here/src/win32/resources"
# 16 colours, uncompressed BMP3 and ICO, as the resource compiler reads them.
convert "$from/tulvex_icon16.xpm" "$from/tulvex_icon32.xpm" -colors 16 "$to/tulvex.ico"
convert "$from/open_folder16.xpm" -colors 16 "$to/open_folder16.ico"
# The banner picture sits on the white banner: transparent parts become white.
convert "$from/banner61x55.xpm" -background white -alpha remove -colors 16 -type Palette BMP3:"$to/banner61x55.bmp"
