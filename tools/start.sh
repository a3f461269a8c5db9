#!/usr/bin/env bash
# Builds the program and starts it as you, without privileges. Only its
# capture helper may capture: tools/grant-capture.sh installs a root-owned
# copy of it with cap_net_raw (again whenever the build changed it) and adds
# you to its group. Through sudo, "you" is the sudo caller; from a root
# login with nobody to start it for, it says how to start it as a user.
# Without the grant (no sudo for you) the window starts all the same,
# without the switch search.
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
  echo "start: the window does not run as root. Start it as the user who watches" >&2
  echo "       the network: from that user's session, tools/start.sh (it asks sudo" >&2
  echo "       for the capture grant). The grant installs a root-owned copy of the" >&2
  echo "       capture helper into /usr/local/libexec/tessaline; root builds and grants" >&2
  echo "       only in a root-owned checkout, never in a user's tree. Without sudo: as" >&2
  echo "       root, clone into /usr/local/src (or /root) and there run tools/setup-deps.sh," >&2
  echo "       cmake --preset default && cmake --build build --target Tessaline," >&2
  echo "       tools/grant-capture.sh USER; then as USER, from a new login, start" >&2
  echo "       build/bin/Tessaline of that checkout" >&2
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

PATH=$PATH:/usr/sbin:/sbin

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
# Installed again whenever the build changed the helper. Through sudo the
# grant takes no options: it installs this tree's build for its caller.
granted=yes
if ! tools/capture-installed.sh build/bin "$user" "$group"; then
  if ! "${sudo_cmd[@]}" tools/grant-capture.sh "$user"; then
    granted=
    echo "start: the capture right was not granted: the window starts without the switch" >&2
    echo "       search, and its notice says what to do" >&2
  fi
fi

# Started as the user itself when that gains nothing: no grant happened, or
# the helper's group is in effect already. Otherwise with the group in
# effect, which a login made before the grant does not have yet.
if [ "$(id -u)" -ne 0 ] && { [ -z "$granted" ] || id -nG | tr ' ' '\n' | grep -qx "$group"; }; then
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
