#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and run.
# clang with its runtime libraries (libclang-rt-14-dev, only recommended by clang)
# builds the libFuzzer targets; llvm brings llvm-symbolizer for their reports.
# lld links the sanitizer builds' programs (scripts/check-sanitizers.sh) faster
# than the default linker.
# qt6-image-formats-plugins lets the scanner window and fiscora-scan read WebP,
# TIFF and the other picture formats beyond Qt's own PNG, JPEG, BMP and GIF.
# qt6-translations-l10n puts Qt's own texts (the file dialogs, OK and Cancel) in
# Russian, the language of the program (Debian has no Kazakh ones: "KZ" uses them too).
# ccache lets the builds of scripts/test.sh, the sanitizer and fuzz builds share
# what they compile alike; clang-format and clang-tidy are the format and lint
# gates of .ci/run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -q
# curl (the program) runs the command lines "Копировать как curl" makes, in the
# tests that show they repeat the program's call. The last line serves the Debian
# package (scripts/package.sh) and the checks of its launcher entry and AppStream
# data.
$SUDO apt-get install -y -q --no-install-recommends \
  build-essential cmake ninja-build pkg-config ccache clang-format clang-tidy \
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev openssl ca-certificates \
  libcpp-httplib-dev libzxing-dev \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-connectivity-dev qt6-multimedia-dev \
  qt6-image-formats-plugins qt6-translations-l10n \
  libgl-dev libglx-dev libxkbcommon-dev \
  qt6-qpa-plugins libqt6opengl6 \
  fonts-roboto fonts-dejavu-core fontconfig \
  xvfb xauth imagemagick locales curl \
  clang libclang-rt-14-dev llvm lld \
  dpkg-dev file lintian desktop-file-utils appstream

# A locale with a decimal comma, so the tests can show that JSON numbers and
# amounts do not depend on the locale.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf8$'; then
  $SUDO sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
