#!/usr/bin/env bash
# Writes the complete static browser edition into <outdir>: put that folder
# on any static host (HTTPS, or http://localhost) and open its index.html.
#   tools/build-web.sh <outdir> [--version X.Y.Z]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: tools/build-web.sh <outdir> [--version X.Y.Z]" >&2
  exit 2
fi
out="$1"
shift
exec node "$(dirname "$0")/page/build-web.js" --out "$out" "$@"
