#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and fuzzing zkQuorin need.
# Quiet and quick when everything is already there; safe to run any number of times.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libpugixml-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core xvfb xauth
    # The fuzz targets: clang with libFuzzer and the sanitizer runtimes of its version.
    clang libclang-rt-dev
    # The GenICam driver: Aravis (pkg-config also wants the development packages of the
    # libraries Aravis links privately), and its tools for the network tests (the fake GigE
    # camera) and iproute2 to bring up loopback in their private network namespace.
    libaravis-dev libusb-1.0-0-dev libxml2-dev zlib1g-dev aravis-tools iproute2
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "error: root rights are needed to install ${missing[*]} (run as root or install sudo)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
