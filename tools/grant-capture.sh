#!/usr/bin/env bash
# Installs the capture right the way capture programs on Linux hold theirs: a
# root-owned copy of the build's capture helper in a root-owned folder (the
# build's TESS_CAPTURE_HELPER_DIR, default /usr/local/libexec/tessaline), mode
# 0750 for GROUP, with cap_net_raw on that copy only. USER, when named, joins
# GROUP. Run as root. The window starts that copy; nothing in the build tree
# is changed, and nothing there is granted.
#
# Usage: tools/grant-capture.sh [--bin DIR] [--group NAME|GID] [--into FOLDER] [--trust UID] [USER]
#   DIR: the build's program folder (default build/bin of this tree)
#   GROUP: the group whose members may capture (default tessaline-capture)
#   FOLDER: for the tests only: install there instead of the build's folder
#   UID: a user whose files and folders count as root's (the demo, and
#        tools/start.sh run as root for a user, name that user)
# Through sudo it takes none of these: it installs this tree's build into
# its own install folder for the default group, and grants its caller only
# (USER, if named, must be the caller). A run is through sudo when sudo ran
# this script for a caller other than root, however the rule spells it: the
# script itself, through a link or by a relative path, or the script an
# interpreter runs. A rule such as
#   USER ALL=(root) NOPASSWD: /usr/bin/bash /usr/local/src/tessaline/tools/grant-capture.sh *
# (for a script that is not executable or lies on a noexec mount) gets what
# the plain rule gets: no options, the caller only. A shell sudo started
# (`sudo -i`, `sudo -s`, with a command or not), `sudo su`, root's own sudo
# or a root login that kept SUDO_* in its environment is a root login.
#
# A grant from a user's own tree runs that user's files as root, so it needs
# full administrator rights and is never a sudo rule of its own; a sudo rule
# for this script is safe only for a root-owned checkout's script, and only a
# plain one: with SETENV, or an env_keep of BASH_ENV or PATH, the caller's
# own files run as root before this script checks anything.
#
# Who root takes the helper from. Root runs this script, the build's
# installer (tess-capture-install) and reads the helper from the build tree,
# so that tree is trusted only when it is the asker's own:
#   - from a root login, every file used and every folder above it must be
#     root's (or UID's) and writable by no one else (a sticky folder such as
#     /tmp counts when the entry in it is root's). A tree another user can
#     write is refused: build in a root-owned checkout (as root, clone into
#     /usr/local/src, build there and run this script there for USER).
#   - through sudo, the caller is the one asking: when this script's own tree
#     (the checkout's top folder) is the caller's, files and folders may be
#     root's or the caller's; in a tree of root's they must be root's alone,
#     so a build/ the caller owns there is refused. Either way, writable by
#     no one else.
# The installer checks all of it on what it opens (the helper is opened
# without following a link anywhere in its path, must be a regular file
# with no other hard link, a whole ELF executable of this machine that
# carries the mark of this build's helper, settled and unchanged while
# read), and installs only under a lock no other user can take. This script
# checks only the installer itself, the one file root must run before
# anything checks.
set -euo pipefail
umask 022
# The folders sudo's command found a bare name in (env NAME, bash NAME):
# only looked in, never run from.
IFS=: read -r -a started_path <<<"${PATH:-}"
PATH=/usr/sbin:/usr/bin:/sbin:/bin

# Outside text (paths, names) with what could drive the terminal of the
# root who reads it spelt out as \xNN: C0 controls, DEL, the backslash, the
# C1 controls as UTF-8 (U+0080-U+009F) and every byte that is not part of a
# UTF-8 sequence (0x9b alone is the 8-bit CSI). Other UTF-8 stays.
shown() {
  local LC_ALL=C text=$1 out= i k n b next low high escape
  for ((i = 0; i < ${#text}; i += n)); do
    printf -v b '%d' "'${text:i:1}"
    n=1 escape=0
    if ((b < 0x20 || b == 0x7f || b == 0x5c)); then
      escape=1
    elif ((b >= 0x80)); then
      # The length of the UTF-8 sequence that starts here; 0 when it is none.
      n=0 low=0x80 high=0xbf
      if ((b >= 0xc2 && b <= 0xdf)); then
        n=2
      elif ((b >= 0xe0 && b <= 0xef)); then
        n=3
        if ((b == 0xe0)); then low=0xa0; fi
        if ((b == 0xed)); then high=0x9f; fi
      elif ((b >= 0xf0 && b <= 0xf4)); then
        n=4
        if ((b == 0xf0)); then low=0x90; fi
        if ((b == 0xf4)); then high=0x8f; fi
      fi
      for ((k = 1; k < n; k++)); do
        printf -v next '%d' "'${text:i+k:1}"
        if ((next < low || next > high)); then n=0; break; fi
        low=0x80 high=0xbf
      done
      printf -v next '%d' "'${text:i+1:1}"
      if ((n == 0 || (b == 0xc2 && next <= 0x9f))); then escape=1; fi
      if ((n == 0)); then n=1; fi
    fi
    if ((escape)); then
      for ((k = 0; k < n; k++)); do
        printf -v b '%d' "'${text:i+k:1}"
        printf -v next '\\x%02x' "$b"
        out+=$next
      done
    else
      out+=${text:i:n}
    fi
  done
  printf '%s' "$out"
}
die() { printf 'grant-capture: %s\n' "$(shown "$*")" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run as root (or through sudo)"

self=$(realpath -e -- "${BASH_SOURCE[0]}")
tree=$(dirname -- "$(dirname -- "$self")")
bin=$tree/build/bin
group=tessaline-capture
into=
user=
trust=0
chosen=()
usage="usage: $0 [--bin DIR] [--group NAME|GID] [--into FOLDER] [--trust UID] [USER]"
while [ $# -gt 0 ]; do
  case "$1" in
  --bin) bin=${2:?--bin needs a folder}; chosen+=("$1"); shift 2 ;;
  --group) group=${2:?--group needs a name}; chosen+=("$1"); shift 2 ;;
  --into) into=${2:?--into needs a folder}; chosen+=("$1"); shift 2 ;;
  --trust) trust=${2:?--trust needs a uid}; chosen+=("$1"); shift 2 ;;
  --) shift; user=${1:-}; break ;;
  -*) die "$usage" ;;
  *) user=$1; shift ;;
  esac
done

# Through sudo the caller chooses nothing root changes: the rule that lets
# a user run this script lets them run it, not choose its files or groups,
# however the rule spells it. sudo's command ran this script when it is the
# command itself or the script an interpreter runs (bash SCRIPT, env NAME=V
# bash SCRIPT, ...), by any path that reaches this file: a link, a path
# relative to the current folder (which sudo keeps), a bare name found in
# the PATH it was started with (env NAME), one with spaces (sudo
# joins the words with single spaces, unquoted). Being through sudo only
# restricts a run, so any run of words that names this file counts. A shell
# sudo started for a command (sudo -i CMD, sudo -s CMD, sudo bash -c CMD:
# SHELL -c ...) or su is a root login, as is a shell with no command: a rule
# that lets its caller run those is full root already. Any other SUDO_* is
# what a root login kept from some other sudo.

# Whether PATH, a run of words just grown by a space, can still be the
# start of a path: the space is in a folder's name that exists, or in the
# last name, which some name in its folder begins. So the runs tried are
# bounded by the names on disk, not by the length of the command.
declare -A spaced_names=()
may_go_on() { # PATH
  local path=$1 folder=. name=$1 found
  if [[ $path == */* ]]; then
    folder=${path%/*} name=${path##*/}
    [ -n "$folder" ] || folder=/
  fi
  [[ $name == *' '* ]] || { [ -d "$folder" ]; return; }
  shopt -s nullglob
  if [ -z "${spaced_names[$folder]+set}" ]; then
    found=("$folder"/*' '* "$folder"/.*' '*)
    spaced_names[$folder]=${#found[@]}
  fi
  found=()
  [ "${spaced_names[$folder]}" -eq 0 ] || found=("$folder/$name"*)
  shopt -u nullglob
  [ ${#found[@]} -gt 0 ]
}
sudo_ran_this() {
  local words=() i j path folder
  [ -n "${SUDO_COMMAND:-}" ] || return 1
  mapfile -t -d ' ' words <<<"$SUDO_COMMAND"
  words[-1]=${words[-1]%$'\n'}   # the here-string's own newline
  for ((i = 0; i < ${#words[@]}; i++)); do
    path=${words[i]}
    # A bare name, as env and bash find it: in the folders of the PATH this
    # script was started with.
    if [[ $path != */* && $path != -* && -n $path ]]; then
      for folder in "${started_path[@]}"; do
        [[ ${folder:-.}/$path -ef $self ]] && return 0
      done
    fi
    for ((j = i + 1; ; j++)); do
      [[ $path -ef $self ]] && return 0   # same file, links followed: no fork a word
      [ "$j" -lt ${#words[@]} ] && may_go_on "$path ${words[j]}" || break
      path+=" ${words[j]}"
    done
    # Not the command itself: a shell sudo started for a command, or su.
    if [ "$i" -eq 0 ] && { [[ ${words[1]:-} =~ ^-[A-Za-z]*c[A-Za-z]*$ ]] || [ "${words[0]##*/}" = su ]; }; then
      return 1
    fi
  done
  return 1
}
caller=
if [ -n "${SUDO_UID:-}" ] && sudo_ran_this; then
  [[ "$SUDO_UID" =~ ^[0-9]+$ ]] || die "SUDO_UID is not a number"
  [ "$SUDO_UID" -ne 0 ] && caller=$SUDO_UID
fi
if [ -n "$caller" ]; then
  [ ${#chosen[@]} -eq 0 ] || die "${chosen[*]}: for a root login only; through sudo the grant" \
    "installs this tree's build into its own install folder, for its caller"
  name=$(id -un -- "$caller" 2>/dev/null) || die "uid $caller has no account"
  if [ -n "$user" ] && [ "$(id -u -- "$user" 2>/dev/null)" != "$caller" ]; then
    die "through sudo the grant is for its caller ($name) only, not $user"
  fi
  user=$name
  # The caller's files count only in the caller's own tree; in a tree of
  # root's, a folder or file the caller owns is one root must not take.
  [ "$(stat -c %u -- "$tree")" = "$caller" ] && trust=$caller
fi
[[ "$trust" =~ ^[0-9]+$ ]] || die "--trust needs a uid"

# The installer runs as root before anything has checked it: it must not be
# a link, and it and the folders above it must be root's (or the trusted
# uid's) alone, as the installer then checks of everything else.
not_ours_alone() { # PATH: says which file or folder on it is not root's (or the trusted uid's) alone
  local path=$1 owner mode kind account
  while :; do
    read -r owner mode kind < <(stat -c '%u %a %F' -- "$path") || { echo "$path cannot be read"; return 0; }
    mode=$((8#$mode))
    if [ "$owner" -ne 0 ] && [ "$owner" -ne "$trust" ]; then
      account=$(getent passwd -- "$owner" | cut -d: -f1) || account=
      echo "$path belongs to uid $owner${account:+ ($account)}"
      return 0
    fi
    # A sticky folder keeps its entries their owners' own; a sticky file is
    # as writable as its mode says.
    if ((mode & 8#022)) && { [ "$kind" != directory ] || ! ((mode & 8#1000)); }; then
      echo "$path may be written by its group or others (chmod go-w)"
      return 0
    fi
    [ "$path" = / ] && return 1
    path=$(dirname -- "$path")
  done
}
build_first=("build first: in the checkout, as its owner, tools/setup-deps.sh where needed, then"
  "cmake --preset default && cmake --build build --target Tessaline")
found=$(realpath -e -- "$bin" 2>/dev/null) || die "$bin not found:" "${build_first[@]}"
bin=$found
installer=$bin/tess-capture-install
helper=$bin/tess-capture-helper
[ -L "$installer" ] && die "will not run $installer: a link"
[ -f "$installer" ] || die "$installer not found:" "${build_first[@]}"
if why=$(not_ours_alone "$installer"); then
  if [ -n "$caller" ] && [ "$trust" -eq 0 ]; then
    die "will not run or install from $bin: $why. Through sudo, root takes from a root-owned" \
      "checkout only root's own files: its administrator builds it as root, then the grant" \
      "runs again."
  fi
  if [ "$trust" -eq 0 ]; then
    die "will not run or install from $bin: $why. Root runs nothing from a tree another" \
      "user can write: build in a root-owned checkout (as root, clone into /usr/local/src and" \
      "there run tools/setup-deps.sh, cmake --preset default && cmake --build build --target" \
      "Tessaline, and tools/grant-capture.sh USER; USER then starts that checkout's" \
      "build/bin/Tessaline from a new login), or run tools/start.sh as that user, which asks sudo."
  fi
  die "will not run or install from $bin: $why. Only root and uid $trust may write there."
fi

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
