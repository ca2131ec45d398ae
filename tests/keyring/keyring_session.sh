#!/bin/sh
# The part of with_keyring.sh that runs inside the private bus: brings the
# keyring into the asked state, runs the command, stops the daemon.
set -eu
state=$1
shift

wait_for_service() {
  # Calling before the name is owned could activate a second daemon.
  timeout 5 sh -c 'until busctl --user status org.freedesktop.secrets >/dev/null 2>&1; do sleep 0.05; done'
}

case "$state" in
  unlocked|locked|frozen)
    printf testpass | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    wait_for_service ;;
  no-collection)
    gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
    wait_for_service ;;
  no-service) ;;
  *) echo "keyring_session.sh: unknown state $state" >&2; exit 2 ;;
esac

daemon=
if [ "$state" != no-service ]; then
  daemon=$(busctl --user status org.freedesktop.secrets | sed -n 's/^PID=//p')
fi
# For tests that stop and resume the daemon themselves.
export TARN_KEYRING_DAEMON_PID="$daemon"
case "$state" in
  locked)
    busctl --user call org.freedesktop.secrets /org/freedesktop/secrets org.freedesktop.Secret.Service \
      Lock ao 1 /org/freedesktop/secrets/collection/login >/dev/null ;;
  frozen)
    kill -STOP "$daemon" ;;
esac

status=0
"$@" || status=$?
if [ -n "$daemon" ]; then
  kill -CONT "$daemon" 2>/dev/null || true
  kill "$daemon" 2>/dev/null || true
fi
exit "$status"
