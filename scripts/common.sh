# shellcheck shell=bash
# Sourced by the scripts: repository root and a configure step shared by every build directory.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-2}"

# configure BUILD_DIR [CMAKE_ARGS...]: Ninja when installed (for a new build directory), else Makefiles.
configure() {
  local dir="$1"; shift
  local generator=()
  if [[ ! -f "$dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$ROOT" -B "$dir" "${generator[@]}" "$@"
}
