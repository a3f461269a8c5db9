#!/usr/bin/env bash
# Builds the program and starts it as you, without privileges. Only its
# capture helper may capture: tools/grant-capture.sh gives it cap_net_raw and
# adds you to its group. Through sudo, "you" is the sudo caller; from a root
# login with nobody to start it for, it says how to start it as a user.
set -euo pipefail

# Said before anything is installed or built: without a display the window
# cannot open.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "start: no display (DISPLAY is not set). Run this from a desktop session," >&2
  echo "       or start an X server first, e.g.: Xvfb :1 & DISPLAY=:1 $0" >&2
  exit 1
fi

# The window never runs as root.
if [ "$(id -u)" -ne 0 ]; then
  user=$(id -un)
elif [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  user=$SUDO_USER
else
  echo "start: the window does not run as root. As root, grant a user the capture" >&2
  echo "       rights once:  tools/grant-capture.sh USER" >&2
  echo "       then start it as that user (from a new login): tools/start.sh," >&2
  echo "       or through sudo from that user's session: sudo tools/start.sh" >&2
  exit 1
fi

cd "$(dirname "$0")/.."
tools/setup-deps.sh
cmake --preset default >/dev/null
# The program, its capture helper and what it reads at run time (its English
# translation, the drawn images and default icon, oui.txt); the tests are
# tools/test.sh's.
cmake --build --preset default --target Tessaline
bin=$PWD/build/bin/Tessaline
group=tessaline-capture

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" tools/grant-capture.sh --group "$group" "$user" \
  || echo "start: could not grant capture rights; the switch search will not work" >&2

# Started with the helper's group in effect, which a login made before the
# grant does not have yet.
if [ "$(id -u)" -ne 0 ] && id -nG | tr ' ' '\n' | grep -qx "$group"; then
  exec "$bin" "$@"
fi
uid=$(id -u -- "$user")
gid=$(id -g -- "$user")
home=$(getent passwd -- "$user" | cut -d: -f6)
env_args=(HOME="$home" USER="$user" LOGNAME="$user")
for v in DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR QT_QPA_PLATFORM LANG LC_ALL LC_MESSAGES; do
  [ -n "${!v:-}" ] && env_args+=("$v=${!v}")
done
exec "${sudo_cmd[@]}" setpriv --reuid="$uid" --regid="$gid" --init-groups --inh-caps=-all \
  env "${env_args[@]}" "$bin" "$@"
