#!/usr/bin/env bash
# Builds the program and starts it. Capture needs raw-socket rights: the built
# binary gets cap_net_raw and cap_net_admin, so the window itself runs as you.
set -euo pipefail

# Said before anything is installed or built: without a display the window
# cannot open.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "start: no display (DISPLAY is not set). Run this from a desktop session," >&2
  echo "       or start an X server first, e.g.: Xvfb :1 & DISPLAY=:1 $0" >&2
  exit 1
fi

cd "$(dirname "$0")/.."
tools/setup-deps.sh
cmake --preset default >/dev/null
# The program and what it reads at run time (its English translation, the
# drawn images and default icon, oui.txt); the tests are tools/test.sh's.
cmake --build --preset default --target Tessaline
bin=build/bin/Tessaline

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" setcap cap_net_raw,cap_net_admin=eip "$bin" \
  || echo "start: could not grant capture rights; the switch search will not work" >&2

exec "$bin" "$@"
