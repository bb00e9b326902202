#!/usr/bin/env bash
# Builds Quorvex with its tests and runs every test: the Release build (each test process
# gets an Xvfb display of its own, so GUI and host tests run headless and in parallel),
# then the concurrency tests under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

"$root/scripts/configure.sh" "$root/build"
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

"$root/scripts/configure.sh" "$root/build-tsan" -DQUORVEX_SANITIZER=thread
cmake --build "$root/build-tsan" --target engine_tests -j "$jobs"
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --output-on-failure -R "Concurrency" -j "$jobs")
