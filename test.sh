#!/usr/bin/env bash
# Sets up, builds and runs every test: the host's (CTest), the page's
# (node --test) and the end-to-end tests. Runs them all, then exits non-zero
# when any of them failed.
set -uo pipefail
cd "$(dirname "$0")"
./setup.sh || exit 1
./build.sh || exit 1

failed=()
(cd build && ctest --output-on-failure --timeout 300) || failed+=("host (ctest)")
tools/typecheck.sh || failed+=("types (tsc)")
node --test $(find web/test -name "*.test.js" | sort) || failed+=("page (node --test web/test)")
tools/release.sh || failed+=("release (tools/release.sh)")
node --test --test-concurrency=1 e2e/*.test.js || failed+=("end-to-end (node --test e2e)")

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
