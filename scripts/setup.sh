#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev qttools5-dev-tools
  qtkeychain-qt5-dev libsecret-1-dev gnome-keyring dbus dbus-x11 libsecret-tools
  libssl-dev openssl
  libzxcvbn-dev
  libspdlog-dev libfmt-dev
  picojson-dev
  libfuse3-dev fuse3
  nodejs
  xvfb xauth xdotool openbox
  sqlite3
  gocryptfs
  qttools5-dev qttranslations5-l10n libqt5svg5 libqt5dbus5
  python3-dbusmock libglib2.0-bin libglib2.0-dev gvfs gvfs-daemons
  libx11-dev x11-utils
  fonts-dejavu-core fontconfig
  keepassxc
  dbench imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi
