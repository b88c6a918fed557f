#!/usr/bin/env bash
# Installs what is needed, builds, starts the stand-in cash-core service on
# 127.0.0.1:8080 and the configurator against it. Closing the configurator
# stops the service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target fiscora-sim fiscora-configurator
./build/tools/fiscora-sim --host 127.0.0.1 --port 8080 --https-port 8443 &
SIM=$!
trap 'kill "$SIM" 2>/dev/null || true' EXIT
sleep 1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the configurator under xvfb-run."
  xvfb-run -a -s "-screen 0 1280x1024x24" ./build/src/app/fiscora-configurator
else
  ./build/src/app/fiscora-configurator
fi
