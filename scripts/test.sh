#!/usr/bin/env bash
# Installs what is needed, configures, builds and runs every test: first the full
# build (build/), then the Qt-free core alone (build-core/, -DFISCORA_BUILD_GUI=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/build-env.sh
cmake -S . -B build "${cmake_common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

cmake -S . -B build-core "${cmake_common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFISCORA_BUILD_GUI=OFF
cmake --build build-core -j"$(nproc)"
ctest --test-dir build-core --output-on-failure -j"$(nproc)" --timeout 300
