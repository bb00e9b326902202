#!/usr/bin/env bash
# Installs what a fresh Debian (bookworm) machine lacks to build and test Quorvex.
set -euo pipefail

packages=(juce-modules-source googletest libgtest-dev libgmock-dev libbenchmark-dev
          cmake ninja-build ccache g++ pkg-config zlib1g-dev xvfb xauth imagemagick lilv-utils lv2-dev
          sordi x11-utils libxtst-dev)

# PFFFT's sources come through npm; machines that ship Node.js have their own npm.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo_cmd=""
    [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
    $sudo_cmd apt-get update && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
