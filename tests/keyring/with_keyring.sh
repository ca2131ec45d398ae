#!/bin/sh
# Runs a command against a real Secret Service (gnome-keyring) on a private
# session bus, with a private HOME, in one of these states:
#   unlocked       a login collection, unlocked (a desktop's usual state)
#   locked         the login collection locked; unlocking needs a prompt
#   no-collection  a keyring daemon without any collection
#   no-service     a bus on which nobody owns org.freedesktop.secrets
#   frozen         a keyring daemon that has stopped answering
#   no-bus         no session bus at all
# The command sees the state's name in TARN_KEYRING_STATE, and the keyring
# daemon's process id in TARN_KEYRING_DAEMON_PID.
# usage: with_keyring.sh STATE COMMAND [ARG...]
# Exits 77 (skipped) when the tools are missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
state=$1
shift
for tool in dbus-run-session gnome-keyring-daemon busctl secret-tool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with_keyring.sh: $tool is not installed" >&2; exit 77; }
done

# The private directories are in place before the bus starts: an activated
# daemon inherits the bus's environment.
root=$(mktemp -d "${TMPDIR:-/tmp}/tarn-keyring-XXXXXX")
export HOME="$root/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/run"
export TARN_KEYRING_STATE="$state"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS

status=0
if [ "$state" = no-bus ]; then
  "$@" || status=$?
else
  dbus-run-session --config-file="$here/session-noact.conf" -- sh "$here/keyring_session.sh" "$state" "$@" || status=$?
fi
rm -rf "$root"
exit "$status"
