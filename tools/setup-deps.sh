#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# skipping what is already there. Runs as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang lld
  qtbase5-dev qttools5-dev qttools5-dev-tools
  libpcap-dev nettle-dev libavahi-compat-libdnssd-dev libavahi-client-dev avahi-daemon avahi-utils dbus
  xvfb xauth fonts-ipafont-gothic ieee-data libx11-dev openbox
  tshark iproute2 libcap2-bin python3 sudo
  ffmpeg qttranslations5-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# tshark asks whether non-root users may capture; the default (no) is fine.
echo "wireshark-common wireshark-common/install-setuid boolean false" | "${sudo_cmd[@]}" debconf-set-selections || true
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
