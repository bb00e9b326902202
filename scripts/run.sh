#!/usr/bin/env bash
# Builds Quorvex, installs the LV2 and VST3 bundles for the current user and starts
# the stand-alone app.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" "$build" -DQUORVEX_BUILD_TESTS=OFF
cmake --build "$build" --target Quorvex_LV2 Quorvex_VST3 Quorvex_Standalone -j "$(nproc)"

artefacts="$build/Quorvex_artefacts/Release"
mkdir -p "$HOME/.lv2" "$HOME/.vst3"
rm -rf "$HOME/.lv2/Quorvex.lv2" "$HOME/.vst3/Quorvex.vst3"
cp -r "$artefacts/LV2/Quorvex.lv2" "$HOME/.lv2/"
cp -r "$artefacts/VST3/Quorvex.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.lv2/Quorvex.lv2 and $HOME/.vst3/Quorvex.vst3"

exec "$artefacts/Standalone/Quorvex"
