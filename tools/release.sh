#!/usr/bin/env bash
# Makes every artifact of a release into one folder (build/dist, or the one
# given), on an x86-64 Linux machine:
#   matrix-search_VERSION_amd64.deb, matrix-search_VERSION_arm64.deb
#   matrix-search-VERSION-linux-x86_64.tar.gz, ...-linux-aarch64.tar.gz
#   matrix-search-VERSION-windows-x86_64.zip
#   matrix-search-VERSION.html (the program in one web page)
#   matrix-search-check-VERSION.py (the kit that checks a program against the dialogue table)
#   SHA256SUMS
# Every time stamp is the release date of CHANGELOG.md's newest entry
# (SOURCE_DATE_EPOCH, when set, wins), every owner root and every mode fixed,
# so the same sources make the same bytes wherever, whenever and by whomever
# they are built, from a git clone or a source archive alike.
#
# The folder must be new, empty, or hold only what an earlier release put
# there: the script removes nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/dist}

needs=(cmake make g++ dpkg-deb tar gzip zip mandoc sha256sum aarch64-linux-gnu-g++
    x86_64-w64-mingw32-g++-posix clang++ wasm-ld wasm-opt)
for tool in "${needs[@]}"; do
    command -v "$tool" >/dev/null || {
        echo "needs $tool (Debian: apt-get install cmake make g++ dpkg zip mandoc g++-aarch64-linux-gnu g++-mingw-w64-x86-64-posix clang lld wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 binaryen)" >&2
        exit 2
    }
done
[[ $(uname -m) == x86_64 ]] || { echo "makes the x86-64 packages natively: run it on an x86-64 machine" >&2; exit 2; }

made='^(matrix-search[-_].*\.(deb|tar\.gz|zip|html|py)|SHA256SUMS)$'
if [[ -e $out ]]; then
    [[ -d $out ]] || { echo "$out is not a folder" >&2; exit 2; }
    shopt -s nullglob dotglob
    earlier=()
    for path in "$out"/*; do
        [[ -f $path && ${path##*/} =~ $made ]] || {
            echo "$out holds ${path##*/}, which no release made: give a new or empty folder" >&2
            exit 2
        }
        earlier+=("$path")
    done
    shopt -u nullglob dotglob
    rm -f -- "${earlier[@]}"
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
    echo "time stamps: SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH" >&2
    export SOURCE_DATE_EPOCH
fi
# Zip stores local times; what is packed gets its modes from the umask.
export TZ=UTC
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each from a new build folder, so that nothing configured by hand earlier
# finds its way into a release.
build() {
    echo "building: $1" >&2
    { cmake --preset "$1" -B "$work/$1" && cmake --build "$work/$1"; } >"$work/$1.log" 2>&1 ||
        { cat "$work/$1.log" >&2; exit 1; }
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/$1/CMakeCache.txt")
}
# What `cmake --install` puts in place for a component, under a new folder.
stage() { # build, component, prefix
    cmake --install "$work/$1" --component "$2" --prefix "$3" --strip >>"$work/$1.log"
}
# CPack packs files in the order the file system lists them, and counts
# directories by their size on disk: the same files packed on ext4 and on
# tmpfs differ. So the release packs with tools that sort and fix
# everything, owners included: GNU tar, zip and dpkg-deb.
archive() { # build, name of the archive and of its top folder
    stage "$1" Unspecified "$work/$2/$2"
    stage "$1" archive "$work/$2/$2"
    find "$work/$2" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    if [[ $2 == *windows* ]]; then
        (cd "$work/$2" && find "$2" -print | LC_ALL=C sort | zip -q -X -D -@ "$out/$2.zip")
    else
        tar -C "$work/$2" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner -cf - "$2" |
            gzip -9n >"$out/$2.tar.gz"
    fi
}
debian() { # build
    local root=$work/$1-deb
    stage "$1" Unspecified "$root/usr"
    stage "$1" debian "$root/usr"
    mkdir "$root/DEBIAN"
    cp "$work/$1/debian/control" "$root/DEBIAN/"
    # Kibibytes as dpkg-gencontrol counts them: each file rounded up, one for anything else.
    find "$root/usr" -printf '%y %s\n' |
        awk '{ kib += $1 == "f" ? int(($2 + 1023) / 1024) : 1 } END { print "Installed-Size: " kib }' >>"$root/DEBIAN/control"
    (cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
    find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zgzip --build "$root" "$out" >>"$work/$1.log"
}

for target in release:x86_64 release-arm64:aarch64; do
    build "${target%:*}"
    if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
        # The release's time, as configure read it from CHANGELOG.md.
        SOURCE_DATE_EPOCH=$(<"$work/${target%:*}/source-date-epoch")
        export SOURCE_DATE_EPOCH
        echo "time stamps: $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M') UTC, CHANGELOG.md's newest release" >&2
    fi
    debian "${target%:*}"
    archive "${target%:*}" "matrix-search-$version-linux-${target#*:}"
done
build release-windows
archive release-windows "matrix-search-$version-windows-x86_64"
# The page: the program for WebAssembly, for any browser.
build web
cp "$work/web/matrix-search-$version.html" "$out/"
# The checking kit, as the release build made it.
cp "$work/release/matrix-search-check-$version.py" "$out/"

(cd "$out" && sha256sum -- matrix-search[-_]* >SHA256SUMS)
echo "$out:" >&2
ls -l "$out" >&2
