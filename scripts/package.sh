#!/usr/bin/env bash
# Builds the Debian package build/fiscora-configurator_<version>_<arch>.deb and
# checks it: lintian (no errors allowed), and the launcher entry and AppStream
# data as they will be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target fiscora-configurator fiscora-render fiscora-replay fiscora-scan \
  fiscora-sim fiscora-package-files
rm -f build/fiscora-configurator_*.deb
(cd build && cpack -G DEB)
deb=$(ls build/fiscora-configurator_*.deb)

lintian --fail-on error "$deb"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
echo "Package: $deb"
