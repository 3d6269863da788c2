# shellcheck shell=bash
# Sourced by the scripts: repository root and a configure step shared by every build directory.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-2}"
# The dates in what the builds make (the compiler's __DATE__ and __TIME__, the packages' files) are those of the
# last commit, so that two builds of one commit give the same bytes (Debian's reproducible builds); a date given
# from outside is kept.
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]] && git -C "$ROOT" rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH="$(git -C "$ROOT" log -1 --format=%ct)"
  export SOURCE_DATE_EPOCH
fi

# configure BUILD_DIR [CMAKE_ARGS...]: Ninja when installed (for a new build directory), else Makefiles.
configure() {
  local dir="$1"; shift
  local generator=()
  if [[ ! -f "$dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$ROOT" -B "$dir" "${generator[@]}" "$@"
}
