# Shared by the benchmark scripts: sourced, not run.
#   need COMMAND PACKAGE    installs the Debian package when the command is missing
#   build_bench TARGET...   builds the targets in release mode into build-bench

root=$(cd "$(dirname "$0")/.." && pwd)

need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "installing $2" >&2
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y "$2" >/dev/null; else sudo apt-get install -y "$2" >/dev/null; fi
  fi
}

build_bench() {
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTRIO_BENCH=ON \
    -DZENTRIO_TESTS=OFF >/dev/null
  ninja -C "$root/build-bench" "$@" >/dev/null
}
