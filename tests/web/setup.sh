#!/usr/bin/env bash
# Installs the pinned puppeteer-core (package-lock.json) into the folder
# given, once: npm ci from the npm registry, without the browser download
# (the tests drive the system's /usr/bin/chromium) and without install
# scripts.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
dest="$1"
mkdir -p "$dest"
if [ -f "$dest/node_modules/puppeteer-core/package.json" ] && cmp -s "$here/package-lock.json" "$dest/package-lock.json"; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dest/"
cd "$dest"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
