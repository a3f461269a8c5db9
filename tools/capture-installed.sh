#!/usr/bin/env bash
# Whether tools/grant-capture.sh has nothing to do for this build and USER:
# the build's installer finds the installed capture helper a copy of BIN's
# build (its identity, which is what the window asks of a helper), granted
# for GROUP, in a folder of root's alone that GROUP may enter
# (tess-capture-install --installed; it reads the record beside that copy,
# so a login that began before the grant, which may not read the copy yet,
# tells it too, and where it may read the copy it checks the record's
# digest against it), and USER is in GROUP. Exit 0 when so. Runs as anyone; changes nothing.
# Usage: tools/capture-installed.sh BIN USER GROUP
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BIN USER GROUP" >&2; exit 2; }
bin=$1 user=$2 group=$3
gid=$(getent group -- "$group" | cut -d: -f3) || exit 1
[ -n "$gid" ] || exit 1
"$bin/tess-capture-install" --installed --group "$gid" "$bin/tess-capture-helper" \
  && id -nG -- "$user" | tr ' ' '\n' | grep -qx -- "$group"
