#!/usr/bin/env bash
# Builds every artifact of a release into one folder:
#
#   ravelle-dmx_<version>_amd64.deb             the Debian package
#   ravelle-dmx-<version>-linux-x86_64.tar.gz   the folder package, which updates itself
#   ravelle-dmx-web-<version>.zip               the browser edition: static files for any HTTPS host
#   *.minisig                                   each package's signature
#   latest.json                                 the update manifest (docs/updates.md)
#   SHA256SUMS                                  every file above with its SHA-256 sum
#
#   tools/release.sh [folder]       (default: build/release/<version>/)
#
# The packages are built in build-release/, never build/, and carry the
# update channel: where to look for updates and the key they must be signed
# with. What it takes from outside:
#
#   RAVELLE_UPDATE_ENDPOINT    the manifest's address the packages look at
#   RAVELLE_RELEASE_URL        the address the packages are published under (ending in /)
#       Both default to the GitHub repository ($GITHUB_REPOSITORY, else the
#       origin remote): https://<owner>.github.io/<repo>/dmx-controller/latest.json
#       and https://github.com/<owner>/<repo>/releases/download/v<version>/.
#       Without either, the packages carry no update channel.
#   RAVELLE_MINISIGN_KEY       the minisign secret key file that signs the packages
#   RAVELLE_MINISIGN_PASSWORD  its password (unset for a key made without one)
#   RAVELLE_UPDATE_PUBKEY      the public key the packages carry (152 characters of
#                              base64); by default the secret key's own
#   RAVELLE_RELEASE_NOTES      the manifest's release notes (may be empty)
#
# Without a secret key everything is still built, but the manifest is
# unsigned and must not be published.
set -euo pipefail
started=$SECONDS
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
builddir=build-release

fail() {
  echo "release: $*" >&2
  exit 1
}

mkdir -p "$builddir"
# One release build at a time in the release's build folder.
exec 9>"$builddir/.release.lock"
flock 9

# The GitHub repository this is released from, as owner/repo, when known.
repo_slug() {
  if [ -n "${GITHUB_REPOSITORY:-}" ]; then
    echo "$GITHUB_REPOSITORY"
    return
  fi
  local origin
  origin=$(git remote get-url origin 2>/dev/null || true)
  if [[ "$origin" =~ github\.com[:/]([^/]+)/([^/]+)$ ]]; then
    echo "${BASH_REMATCH[1]}/${BASH_REMATCH[2]%.git}"
  fi
}

version=$(sed -n 's/^project(ravelle-dmx VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "could not read the version from CMakeLists.txt"
out=${1:-build/release/$version}

slug=$(repo_slug)
if [ -n "$slug" ]; then
  owner=${slug%%/*}
  name=${slug#*/}
  owner_lower=$(echo "$owner" | tr '[:upper:]' '[:lower:]')
  if [ "$name" = "$owner_lower.github.io" ]; then
    pages="https://$owner_lower.github.io/"
  else
    pages="https://$owner_lower.github.io/$name/"
  fi
  endpoint=${RAVELLE_UPDATE_ENDPOINT-${pages}dmx-controller/latest.json}
  release_url=${RAVELLE_RELEASE_URL-https://github.com/$slug/releases/download/v$version/}
else
  endpoint=${RAVELLE_UPDATE_ENDPOINT-}
  release_url=${RAVELLE_RELEASE_URL-}
fi
if [ -n "$endpoint" ] && [ -z "$release_url" ]; then
  fail "RAVELLE_RELEASE_URL is not set: the manifest cannot say where the packages are"
fi

# The signing key and the public key the packages carry.
key=${RAVELLE_MINISIGN_KEY:-}
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
with_password() {
  printf '%s\n' "${RAVELLE_MINISIGN_PASSWORD:-}" | "$@"
}
pubkey=${RAVELLE_UPDATE_PUBKEY:-}
if [ -n "$key" ]; then
  [ -r "$key" ] || fail "cannot read the secret key $key (RAVELLE_MINISIGN_KEY)"
  if [ -z "$pubkey" ]; then
    with_password minisign -R -s "$key" -p "$workdir/release.pub" >/dev/null ||
      fail "could not read the secret key $key (is RAVELLE_MINISIGN_PASSWORD right?)"
    pubkey=$(base64 -w0 "$workdir/release.pub")
  fi
fi
if [ -n "$pubkey" ]; then
  pubkey_setting=(-DRAVELLE_UPDATE_PUBKEY="$pubkey")
else
  # Back to the build's own default, whatever an earlier run set.
  pubkey_setting=(-URAVELLE_UPDATE_PUBKEY)
fi

echo "release: version $version into $out"
if [ -n "$endpoint" ]; then
  echo "release: the packages look for updates at $endpoint"
else
  echo "release: no update address is known (set RAVELLE_UPDATE_ENDPOINT or GITHUB_REPOSITORY): the packages carry no update channel"
fi

# The packages: only the program is built, then packed by CPack.
cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DRAVELLE_UPDATE_ENDPOINT="$endpoint" "${pubkey_setting[@]}" >/dev/null
cmake --build "$builddir" --target ravelle-dmx
rm -rf "$builddir/packages"
(cd "$builddir" && cpack -B "$root/$builddir/packages" >/dev/null)

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/ravelle-dmx[-_]* "$out/latest.json" "$out/SHA256SUMS"
deb=ravelle-dmx_${version}_amd64.deb
tarball=$(cd "$builddir/packages" && ls ravelle-dmx-"$version"-*.tar.gz)
[ -f "$builddir/packages/$deb" ] || fail "CPack made no $deb"
[ -n "$tarball" ] || fail "CPack made no .tar.gz"
cp "$builddir/packages/$deb" "$builddir/packages/$tarball" "$out/"
platform=${tarball#ravelle-dmx-"$version"-}
platform=${platform%.tar.gz}

# The browser edition.
web=ravelle-dmx-web-$version.zip
rm -rf "$builddir/web"
tools/build-web.sh "$builddir/web"
[ -f "$builddir/web/index.html" ] || fail "tools/build-web.sh made no index.html"
(cd "$builddir/web" && zip -q -r -X "$out/$web" .)

# The signatures: the trusted comment names the version and the file, so a
# signature cannot be passed off for another package or version.
signature_file=""
if [ -n "$key" ]; then
  echo "$pubkey" | base64 -d >"$workdir/carried.pub"
  for file in "$deb" "$tarball"; do
    with_password minisign -S -s "$key" -m "$out/$file" -x "$out/$file.minisig" \
      -t "ravelle-dmx $version $file" >/dev/null || fail "could not sign $file"
    minisign -V -q -p "$workdir/carried.pub" -m "$out/$file" -x "$out/$file.minisig" >/dev/null ||
      fail "the signature of $file does not check with the public key the packages carry"
  done
  signature_file=$out/$tarball.minisig
fi

RELEASE_VERSION=$version RELEASE_NOTES=${RAVELLE_RELEASE_NOTES:-} RELEASE_PLATFORM=$platform \
  RELEASE_URL="$release_url$tarball" RELEASE_SIGNATURE_FILE=$signature_file node -e '
    const e = process.env;
    // The whole .minisig text, line breaks included; empty when unsigned.
    const signature = e.RELEASE_SIGNATURE_FILE ? require("fs").readFileSync(e.RELEASE_SIGNATURE_FILE, "utf8") : "";
    const manifest = {
      version: e.RELEASE_VERSION, notes: e.RELEASE_NOTES, date: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
      platforms: { [e.RELEASE_PLATFORM]: { url: e.RELEASE_URL, signature } },
    };
    process.stdout.write(JSON.stringify(manifest, null, 2) + "\n");' >"$out/latest.json"

(cd "$out" && sha256sum -- $(ls | grep -vx SHA256SUMS) >SHA256SUMS)

ls -l "$out"
if [ -z "$key" ]; then
  echo "release: no signing key (RAVELLE_MINISIGN_KEY): latest.json is UNSIGNED and must not be published"
fi
echo "release: done in $((SECONDS - started)) s"
