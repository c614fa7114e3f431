#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Safe to run repeatedly: it only calls apt-get when something is absent.
#
#   scripts/install-deps.sh        the build, the tests and `make sanitize`
#   scripts/install-deps.sh fuzz   also clang-19 and its sanitizer runtimes,
#                                  which only `make fuzz` needs (the default
#                                  clang cannot compile the project's C++20)
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  python3-dev python3-numpy python3-pytest python3-pytest-xdist python3-protobuf
  libprotobuf-dev protobuf-compiler
  libgmp-dev libtbb-dev libabsl-dev libtsl-ordered-map-dev
  libboost-dev libboost-graph-dev libfmt-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev unicode-data
  coinor-cbc
  python3-pip python3-venv python3-setuptools python3-wheel
  mypy
)

case "${1:-}" in
  "") ;;
  fuzz) packages+=(clang-19 libclang-rt-19-dev) ;;
  *) echo "usage: $0 [fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
