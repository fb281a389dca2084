#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quillox needs.
# Idempotent: when everything is present it installs nothing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev sqlite3 qtkeychain-qt6-dev
  libcurl4-openssl-dev libgmime-3.0-dev
  # the HTML parser: the link analysis, the web robot, mail shown as text
  libxml2-dev
  # the desktop's open action: partner pages in the browser, the help in its viewer
  xdg-utils
  # desktop session for the secret store and screenshots
  gnome-keyring dbus dbus-x11 libsecret-tools xvfb xauth imagemagick
  # the narrow sans serif the windows' small controls were sized for
  fonts-dejavu-extra
  # test peers and independent decoders
  python3 python3-aiosmtpd nginx sharutils macutils openssl util-linux iproute2
  # the accessibility bus a benchmark runs a stand-in screen reader on
  at-spi2-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update
  # policy-rc.d keeps package scripts from starting services (nginx would take port 80).
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
    $sudo chmod +x /usr/sbin/policy-rc.d
    trap '$sudo rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# Tests start their own nginx on 127.0.0.1; the system instance stays off.
if command -v nginx >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ -f /run/nginx.pid ] && kill -0 "$(cat /run/nginx.pid)" 2>/dev/null; then
    $sudo nginx -s stop 2>/dev/null || true
  fi
  if command -v update-rc.d >/dev/null 2>&1; then $sudo update-rc.d nginx disable >/dev/null 2>&1 || true; fi
  if command -v systemctl >/dev/null 2>&1; then $sudo systemctl disable --now nginx >/dev/null 2>&1 || true; fi
fi
