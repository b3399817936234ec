#!/usr/bin/env bash
# Makes every artifact of a release into one folder (build/dist, or the one
# given), on an x86-64 Linux machine:
#   matrix-search_VERSION_amd64.deb, matrix-search_VERSION_arm64.deb
#   matrix-search-VERSION-linux-x86_64.tar.gz, ...-linux-aarch64.tar.gz
#   matrix-search-VERSION-windows-x86_64.zip (the .exe, README.txt and the
#     manual as matrix-search.txt, both with CR LF line breaks)
#   SHA256SUMS
# Every time stamp is the last commit's time (SOURCE_DATE_EPOCH, when set,
# wins), so the same commit makes the same bytes wherever and whenever.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/dist}

needs=(git cmake cpack dpkg-deb gzip mandoc sha256sum aarch64-linux-gnu-g++ x86_64-w64-mingw32-g++-posix)
for tool in "${needs[@]}"; do
    command -v "$tool" >/dev/null || {
        echo "needs $tool (Debian: apt-get install cmake g++ git dpkg mandoc g++-aarch64-linux-gnu g++-mingw-w64-x86-64-posix)" >&2
        exit 2
    }
done
[[ $(uname -m) == x86_64 ]] || { echo "makes the x86-64 packages natively: run it on an x86-64 machine" >&2; exit 2; }
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# Zip stores local times, and archives the files' modes.
export TZ=UTC
umask 022

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each in a new build folder, so that nothing configured by hand earlier
# finds its way into a release.
build() {
    echo "building: $1" >&2
    cmake --preset "$1" -B "$work/$1" >"$work/$1.log"
    cmake --build "$work/$1" >>"$work/$1.log"
}

# Linux: this machine's program and the arm64 cross build, each as a .deb
# and a .tar.gz.
for preset in release arm64; do
    build "$preset"
    cpack --config "$work/$preset/CPackConfig.cmake" -G "DEB;TGZ" -B "$out" >>"$work/$preset.log"
done
rm -rf "$out/_CPack_Packages"

# Windows: the .exe with the README and the manual as text for Windows.
build windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/windows/CMakeCache.txt")
name=matrix-search-$version-windows-x86_64
cmake --install "$work/windows" --prefix "$work/install" --strip >/dev/null
mkdir "$work/$name"
cp "$work/install/bin/matrix-search.exe" "$work/$name/"
crlf() { sed 's/$/\r/'; }
crlf <README.md >"$work/$name/README.txt"
# mandoc marks bold and underline by overstriking, character then backspace.
mandoc -T ascii -O width=78 man/matrix-search.1 | sed 's/.\x08//g' | crlf >"$work/$name/matrix-search.txt"
files=("$name/README.txt" "$name/matrix-search.exe" "$name/matrix-search.txt")
(cd "$work" && touch -d "@$SOURCE_DATE_EPOCH" "${files[@]}" && cmake -E tar cf "$out/$name.zip" --format=zip "${files[@]}")

(cd "$out" && sha256sum -- *.deb *.tar.gz *.zip >SHA256SUMS)
echo "$out:" >&2
ls -l "$out" >&2
