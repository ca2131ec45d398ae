#!/bin/sh
# How long a run takes when the keyring can't be used and the credentials
# file serves instead; the goal is well under a second in every state.
# usage: bench/keyring_fallback.sh [BUILD_DIR]   (needs hyperfine)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tarn=$(cd "${1:-$root/build}" && pwd)/tarn
for state in no-bus no-service no-collection locked frozen; do
  sh "$root/tests/keyring/with_keyring.sh" "$state" sh -c '
    TARN_CONFIG_DIR=$(mktemp -d) hyperfine --warmup 1 --runs 5 --ignore-failure --command-name "$1" \
      "$0 auth logout --local-only --host https://bench.tarn.example"
    ' "$tarn" "$state"
done
