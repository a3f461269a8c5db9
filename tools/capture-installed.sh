#!/usr/bin/env bash
# Whether tools/grant-capture.sh has nothing to do for this build and USER:
# the installed capture helper is a copy of BIN's (the window speaks only to
# a helper of its own build), root:GROUP 0750 with cap_net_raw, and USER is in
# GROUP. Exit 0 when so. Runs as anyone; changes nothing.
# Usage: tools/capture-installed.sh BIN USER GROUP
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BIN USER GROUP" >&2; exit 2; }
bin=$1 user=$2 group=$3
PATH=$PATH:/usr/sbin:/sbin
installed=$("$bin/tess-capture-install" --folder)/tess-capture-helper
[ "$(getcap "$installed" 2>/dev/null | awk '{print $2}')" = cap_net_raw=ep ] \
  && [ "$(stat -c %U:%G:%a "$installed" 2>/dev/null)" = "root:$group:750" ] \
  && cmp -s -- "$bin/tess-capture-helper" "$installed" \
  && id -nG -- "$user" | tr ' ' '\n' | grep -qx -- "$group"
