#!/usr/bin/env bash
# Gives the capture helper, and nothing else, the right to capture: the
# helper becomes root:GROUP, mode 0750, with cap_net_raw; every other file in
# the folder (the window and whatever links Qt) loses any file capability an
# older start gave it; USER, when named, joins GROUP. Run as root.
# Usage: tools/grant-capture.sh [--bin DIR] [--group NAME|GID] [USER]
#   DIR: the build's program folder (default build/bin of this tree)
#   GROUP: the group whose members may capture (default tessaline-capture)
set -euo pipefail

bin="$(cd "$(dirname "$0")/.." && pwd)/build/bin"
group=tessaline-capture
user=
while [ $# -gt 0 ]; do
  case "$1" in
  --bin) bin=${2:?--bin needs a folder}; shift 2 ;;
  --group) group=${2:?--group needs a name}; shift 2 ;;
  --) shift; user=${1:-}; break ;;
  -*) echo "usage: $0 [--bin DIR] [--group NAME|GID] [USER]" >&2; exit 2 ;;
  *) user=$1; shift ;;
  esac
done
PATH=$PATH:/usr/sbin:/sbin

helper="$bin/tess-capture-helper"
[ "$(id -u)" -eq 0 ] || { echo "grant-capture: run as root (or through sudo)" >&2; exit 1; }
[ -f "$helper" ] || { echo "grant-capture: $helper not found: build first" >&2; exit 1; }
if [ -n "$user" ]; then
  id -u -- "$user" >/dev/null 2>&1 || { echo "grant-capture: no such user: $user" >&2; exit 1; }
fi

case "$group" in
*[!0-9]*) getent group -- "$group" >/dev/null || groupadd --system -- "$group" ;;
esac

chown root:"$group" -- "$helper"
chmod 0750 -- "$helper"
setcap cap_net_raw+ep "$helper"

# Nothing but the helper keeps a capability: Qt loads plugins named by the
# environment, so a window with one would lend it to any of them.
for f in "$bin"/*; do
  [ "$f" = "$helper" ] || [ ! -f "$f" ] || [ -L "$f" ] && continue
  if [ -n "$(getcap "$f" 2>/dev/null)" ]; then
    setcap -r "$f"
  fi
done

if [ -n "$user" ]; then
  usermod -a -G "$group" -- "$user"
fi
