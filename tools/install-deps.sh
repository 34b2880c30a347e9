#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing KNUB need; installs nothing
# that is already present. Run as root (or as a user with sudo).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source            # JUCE 7.0.5 modules, CMake support, juceaide and the -dev libraries they need
    libgtest-dev libbenchmark-dev
    libexpat1-dev                  # the XML parser that reads presets, themes, settings and states
    binutils                       # nm and ldd for the VST3 symbol checks
    fonts-dejavu-core              # a font for the standalone's window on a minimal system
    fonts-bebas-neue fonts-inter fonts-jetbrains-mono fonts-cherrybomb   # the editor's embedded fonts
    xvfb xauth                     # a virtual display for the tests that need one
    clang-14 libclang-rt-14-dev    # the fuzz targets: clang with libFuzzer and the sanitizers' runtimes
    llvm-14                        # llvm-symbolizer, for readable sanitizer reports
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
