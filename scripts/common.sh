# shellcheck shell=bash
# Sourced by the scripts: repository root and a configure step shared by every build directory.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Compiles and tests at a time: one per core, but no more than the available memory holds at 1.5 GiB each (the
# dearest compile, and a sanitizer build's link, stay well below that), and at least one. A JOBS given is kept.
if [[ -z "${JOBS:-}" ]]; then
  JOBS="$(awk -v jobs="$(nproc)" -v job_kib=$((3 * 512 * 1024)) '
              $1 == "MemAvailable:" && $2 < jobs * job_kib { jobs = int($2 / job_kib) }
              END { print (jobs < 1 ? 1 : jobs) }' /proc/meminfo)"
fi
# The dates in what the builds make (the plug-in's build stamp, cmake/BuildStamp.cmake, and the packages' files) are
# those of the last commit, so that two builds of one commit give the same bytes (Debian's reproducible builds); a
# date given from outside is kept.
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]] && git -C "$ROOT" rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH="$(git -C "$ROOT" log -1 --format=%ct)"
  export SOURCE_DATE_EPOCH
fi

# need PROGRAM PACKAGE: ends the script, naming the missing program and the Debian package that has it, rather
# than failing later with a bare "command not found" or a misleading message.
need() {
  command -v "$1" >/dev/null && return 0
  echo "${0##*/}: $1 is not installed: run bash scripts/install-deps.sh (or apt-get install $2)" >&2
  exit 127
}

# configure BUILD_DIR [CMAKE_ARGS...]: Ninja when installed (for a new build directory), else Makefiles.
configure() {
  local dir="$1"; shift
  need cmake cmake
  local generator=()
  if [[ ! -f "$dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$ROOT" -B "$dir" "${generator[@]}" "$@"
}
