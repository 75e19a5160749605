#!/usr/bin/env bash
# Type-checks the page's JavaScript with TypeScript's checker (JSDoc types,
# no build step): strict.json holds the modules checked under strict rules,
# page.json the whole page under looser ones. The three.js declarations
# beside the vendored build are written first, so this runs before a build.
set -euo pipefail
cd "$(dirname "$0")/.."
node tools/page/vendor-three.js >/dev/null
node tools/types/check.js tools/types/strict.json tools/types/page.json
