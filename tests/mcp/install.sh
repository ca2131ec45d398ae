#!/bin/sh
# Installs the pinned test client (npm ci) unless the installed copy already
# matches the lock file.
set -eu
cd "$(dirname "$0")"
if cmp -s package-lock.json node_modules/.tarn-installed-lock 2>/dev/null; then exit 0; fi
npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json node_modules/.tarn-installed-lock
