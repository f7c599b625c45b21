#!/usr/bin/env bash
# Builds the example plug-in project against an installed Quillet, runs its demo
# and compares the output with the expected text. Usage: check.sh <install-prefix>
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: $0 <quillet-install-prefix>" >&2
  exit 2
fi
prefix=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

expected='1. telliuQ
2. telliuQ
3. telliuQ
3, 2, 1
&gt;b&lt;'
actual=$("$build/example-plugin-demo")

if [ "$actual" != "$expected" ]; then
  echo "example plug-in check FAILED: the demo's output differs (- expected, + actual):" >&2
  diff -u <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | tail -n +3 >&2 || true
  exit 1
fi
echo "example plug-in check passed"
