#!/usr/bin/env bash
# Builds the program and starts it as you, without privileges. Only its
# capture helper may capture: tools/grant-capture.sh installs a root-owned
# copy of it with cap_net_raw (again whenever the build changed it) and adds
# you to its group, through sudo. Without the grant (no sudo for you) the
# window starts all the same; it captures only when the installed helper is
# this build's and your login has the group, and this script says which.
#
# Run by root for a user (sudo tools/start.sh, "you" is the sudo caller):
# root installs the packages and grants, the build and the window are that
# user's, so nothing in the tree becomes root's. In the user's own tree that
# runs the user's files as root (the set-up, and the grant, which takes the
# user's files), so like the demo it needs full administrator rights and is
# never a sudo rule of its own. From a root login with nobody to start it
# for, it says how to start it as a user.
set -euo pipefail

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
  echo "       root, clone into /usr/local/src and there run tools/setup-deps.sh," >&2
  echo "       cmake --preset default && cmake --build build --target Tessaline," >&2
  echo "       tools/grant-capture.sh USER; then as USER, from a new login, start" >&2
  echo "       build/bin/Tessaline of that checkout" >&2
  exit 1
fi

# Said before anything is installed or built: without a display the window
# cannot open. After the root login's case, whose steps need none.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "start: no display (DISPLAY is not set). Run this from a desktop session," >&2
  echo "       or start an X server first, e.g.: Xvfb :1 & DISPLAY=:1 $0" >&2
  exit 1
fi

cd "$(dirname "$0")/.."
group=tessaline-capture
PATH=$PATH:/usr/sbin:/sbin
uid=$(id -u -- "$user")
gid=$(id -g -- "$user")
home=$(getent passwd -- "$user" | cut -d: -f6)

# Root for a user: the build and the installed check run as the tree's
# owner (that user, or root in a root-owned checkout), the grant as a root
# login that takes the user's files only in the user's own tree.
as_owner=()
grant=(sudo tools/grant-capture.sh)
if [ "$(id -u)" -eq 0 ]; then
  owner=$(stat -c %u .)
  grant=(env -u SUDO_UID -u SUDO_GID -u SUDO_USER -u SUDO_COMMAND tools/grant-capture.sh)
  if [ "$owner" = "$uid" ]; then
    as_owner=(setpriv --reuid="$uid" --regid="$gid" --init-groups env HOME="$home" USER="$user" LOGNAME="$user")
    grant+=(--trust "$uid")
  elif [ "$owner" != 0 ]; then
    echo "start: this tree belongs to uid $owner, neither root nor $user: root builds and grants" >&2
    echo "       only in a root-owned checkout or for the owner of the tree" >&2
    exit 1
  fi
fi

tools/setup-deps.sh
"${as_owner[@]}" cmake --preset default >/dev/null
# The program, its capture helper and what it reads at run time (its English
# translation, the drawn images and default icon, oui.txt); the tests are
# tools/test.sh's.
"${as_owner[@]}" cmake --build --preset default --target Tessaline
bin=$PWD/build/bin/Tessaline

installed() { "${as_owner[@]}" tools/capture-installed.sh build/bin "$user" "$group"; }
in_effect() { [ "$(id -u)" -eq 0 ] || id -nG | tr ' ' '\n' | grep -qx -- "$group"; }
# Installed again whenever the installed copy is not of this build. Through
# sudo the grant takes no options: it installs this tree's build for its caller.
granted=yes
if ! installed; then
  # The machine has one install, for every member of the group: a grant
  # replaces whatever build is there. A folder a non-member may not enter
  # hides the copy, but the folder is made by the first install.
  folder=$("${as_owner[@]}" build/bin/tess-capture-install --folder 2>/dev/null || true)
  if [ -n "$folder" ] && { [ -e "$folder/tess-capture-helper" ] || { [ -d "$folder" ] && ! [ -x "$folder" ]; }; }; then
    echo "start: the grant replaces the installed capture helper, which the other members of $group use too" >&2
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "start: sudo asks for the capture grant (a root-owned copy of the capture helper," >&2
    echo "       for the switch search); refused, the window starts without it" >&2
  fi
  if ! "${grant[@]}" "$user"; then
    granted=
    # The search is off only when the window cannot capture: the helper is
    # not this build's, or the user is not in its group.
    if ! installed; then
      echo "start: the capture right was not granted: the window starts without the switch" >&2
      echo "       search, and its notice says what to do" >&2
    elif in_effect; then
      echo "start: the grant did not run, but the installed capture helper is this build's" >&2
      echo "       and you are in its group: the window captures" >&2
    else
      echo "start: the installed capture helper is this build's and you are in $group," >&2
      echo "       but this login began before that: log in again for the switch search" >&2
      echo "       (no grant is needed)" >&2
    fi
  fi
fi

# Started as the user itself when that gains nothing: no grant happened, or
# the helper's group is in effect already. Otherwise with the group in
# effect, which a login made before the grant does not have yet.
if [ "$(id -u)" -ne 0 ] && { [ -z "$granted" ] || in_effect; }; then
  exec "$bin" "$@"
fi
# The password is asked first, alone: refused, the window still starts, as
# the user, and searches from the next login on.
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  echo "start: sudo asks to start the window with $group, which this login began" >&2
  echo "       without (a new login has it); refused, the window starts without it" >&2
  if ! sudo -v; then
    echo "start: no sudo: the window starts without the switch search; log in again" >&2
    echo "       for the switch search (no grant is needed)" >&2
    exec "$bin" "$@"
  fi
  sudo_cmd=(sudo)
fi
env_args=(HOME="$home" USER="$user" LOGNAME="$user")
for v in DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR QT_QPA_PLATFORM LANG LC_ALL LC_MESSAGES; do
  [ -n "${!v:-}" ] && env_args+=("$v=${!v}")
done
exec "${sudo_cmd[@]}" setpriv --reuid="$uid" --regid="$gid" --init-groups --inh-caps=-all \
  env "${env_args[@]}" "$bin" "$@"
