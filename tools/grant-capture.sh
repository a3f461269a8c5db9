#!/usr/bin/env bash
# Installs the capture right the way capture programs on Linux hold theirs: a
# root-owned copy of the build's capture helper in a root-owned folder (the
# build's TESS_CAPTURE_HELPER_DIR, default /usr/local/libexec/tessaline), mode
# 0750 for GROUP, with cap_net_raw on that copy only. USER, when named, joins
# GROUP. Run as root. The window starts that copy; nothing in the build tree
# is changed, and nothing there is granted.
#
# Usage: tools/grant-capture.sh [--bin DIR] [--group NAME|GID] [--into FOLDER] [USER]
#   DIR: the build's program folder (default build/bin of this tree)
#   GROUP: the group whose members may capture (default tessaline-capture)
#   FOLDER: for the tests only: install there instead of the build's folder
#
# Who root takes the helper from. Root runs this script, the build's
# installer (tess-capture-install) and reads the helper from the build tree,
# so that tree is trusted only when it is the asker's own:
#   - from a root login (no sudo caller), every file used and every folder
#     above it must be root's and writable by no one else (a sticky folder
#     such as /tmp counts when the entry in it is root's). A tree another user
#     can write is refused: build in a root-owned checkout (as root, clone into
#     /usr/local/src or /root, and run tools/start.sh or this script there).
#   - through sudo, the sudo caller (SUDO_UID) is the administrator asking and
#     could do anything as root anyway: files and folders may be root's or the
#     caller's, writable by no one else.
# In both cases the helper is opened without following a link anywhere in its
# path, must be a regular file with no other hard link that carries the mark
# of this build's helper, and is copied from what was opened.
set -euo pipefail
umask 022

self=$(realpath -e -- "${BASH_SOURCE[0]}")
tree=$(dirname -- "$(dirname -- "$self")")
bin=$tree/build/bin
group=tessaline-capture
into=
user=
usage="usage: $0 [--bin DIR] [--group NAME|GID] [--into FOLDER] [USER]"
while [ $# -gt 0 ]; do
  case "$1" in
  --bin) bin=${2:?--bin needs a folder}; shift 2 ;;
  --group) group=${2:?--group needs a name}; shift 2 ;;
  --into) into=${2:?--into needs a folder}; shift 2 ;;
  --) shift; user=${1:-}; break ;;
  -*) echo "$usage" >&2; exit 2 ;;
  *) user=$1; shift ;;
  esac
done
PATH=/usr/sbin:/usr/bin:/sbin:/bin

die() { echo "grant-capture: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run as root (or through sudo)"

trust=0
if [ -n "${SUDO_UID:-}" ]; then
  [[ "$SUDO_UID" =~ ^[0-9]+$ ]] || die "SUDO_UID is not a number"
  trust=$SUDO_UID
fi

# Said before anything of the tree runs as root: a root login granting from a
# tree another user can write would run that user's files.
not_ours_alone() { # PATH: says which file or folder on it is not root's (or the asker's) alone
  local path=$1 owner mode
  while :; do
    read -r owner mode < <(stat -c '%u %a' -- "$path") || { echo "$path cannot be read"; return 0; }
    mode=$((8#$mode))
    if [ "$owner" -ne 0 ] && [ "$owner" -ne "$trust" ]; then echo "$path belongs to uid $owner"; return 0; fi
    if ((mode & 8#022)) && ! ((mode & 8#1000)) && ! [ -L "$path" ]; then
      echo "$path may be written by its group or others (chmod go-w)"
      return 0
    fi
    [ "$path" = / ] && return 1
    path=$(dirname -- "$path")
  done
}
bin=$(realpath -e -- "$bin" 2>/dev/null) || die "$bin not found: build first"
installer=$bin/tess-capture-install
helper=$bin/tess-capture-helper
[ -e "$helper" ] || [ -L "$helper" ] || die "$helper not found: build first"
# The helper itself is the installer's to check, on what it opens.
for f in "$self" "$installer" "$bin"; do
  [ -e "$f" ] || die "$f not found: build first"
  if why=$(not_ours_alone "$f"); then
    if [ "$trust" -eq 0 ]; then
      die "will not run or install from $f: $why. Root runs nothing from a tree another" \
        "user can write: build in a root-owned checkout (as root, clone into /usr/local/src" \
        "or /root and run tools/start.sh there), or run tools/start.sh as that user, which asks sudo."
    fi
    die "will not run or install from $f: $why. Only root and uid $trust may write there."
  fi
done

if [ -z "$into" ]; then
  into=$("$installer" --folder) || die "$installer did not name its install folder"
fi
if [ -n "$user" ]; then
  id -u -- "$user" >/dev/null 2>&1 || die "no such user: $user"
fi
case "$group" in
*[!0-9]*)
  getent group -- "$group" >/dev/null || groupadd --system -- "$group"
  gid=$(getent group -- "$group" | cut -d: -f3)
  ;;
*) gid=$group ;;
esac

"$installer" --trust "$trust" --group "$gid" --into "$into" --check "$self" "$helper"

if [ -n "$user" ] && ! id -G -- "$user" | tr ' ' '\n' | grep -qx -- "$gid"; then
  usermod -a -G "$group" -- "$user"
fi
