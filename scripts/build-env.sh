# Sourced by the build scripts: what every build of theirs shares.
#   cmake_common  the configure arguments: warnings are errors, and ccache when
#                 installed (scripts/install-deps.sh installs it).
# ccache keys its cache on paths relative to the repository and not on the build
# folder, so build-core/ reuses what build/ compiled alike, and a second run of a
# script rebuilds only what changed. FISCORA_WERROR=OFF keeps warnings warnings.
cmake_common=(-G Ninja -DFISCORA_WARNINGS_AS_ERRORS="${FISCORA_WERROR:-ON}")
if command -v ccache >/dev/null; then
  cmake_common+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
