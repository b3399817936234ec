#!/usr/bin/env bash
# Makes every artifact of a release into one folder (FOLDER, taken from where
# the script is run, or build/dist in this repository), on an x86-64 Debian
# machine:
#   matrix-search_VERSION_amd64.deb, matrix-search_VERSION_arm64.deb
#   matrix-search-VERSION-linux-x86_64.tar.gz, ...-linux-aarch64.tar.gz
#   matrix-search-VERSION-windows-x86_64.zip
#   matrix-search-VERSION.html (the program in one web page)
#   matrix-search-check-VERSION.py (the kit that checks a program against the dialogue table)
#   matrix-search_VERSION_amd64.buildinfo (the Debian packages that made them)
#   SHA256SUMS
# It builds from the presets and toolchain files alone, in an environment of
# its own: nothing of the builder's (CXX, CXXFLAGS, LDFLAGS, MAKEFLAGS,
# CMAKE_*, PATH...) but SOURCE_DATE_EPOCH, which, when set, overrides the
# release's time, CHANGELOG.md's newest. The same sources then make the same
# bytes from the same Debian package versions, which the .buildinfo names,
# wherever and by whomever they are built, from a git clone or a source
# archive alike.
#
# The folder must be new, empty, or hold only what an earlier release put
# there: the script removes nothing else.
set -euo pipefail
if (($#)); then out=$(realpath -m -- "$1"); fi
cd "$(dirname "$0")/.."
out=${out:-$PWD/build/dist}

# Everything out of the builder's environment, but the one override.
while IFS= read -r name; do
    [[ $name == SOURCE_DATE_EPOCH ]] || unset "$name"
done < <(compgen -e)
export PATH=/usr/bin:/bin
# Every file made readable by all, whatever the builder's umask: the folder is
# for publishing.
umask 022

# What the release is built with: the packages tools/debian-packages.txt marks
# release.sh, in its order. The .buildinfo names these and every package they
# need, with its installed version.
packages=()
while read -r package needs; do
    if [[ $package != "#"* && " $needs " == *" release.sh "* ]]; then packages+=("$package"); fi
done <tools/debian-packages.txt
[[ $(dpkg --print-architecture 2>/dev/null) == amd64 ]] ||
    { echo "makes the x86-64 packages natively: run it on an x86-64 Debian machine" >&2; exit 2; }
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || {
        echo "needs $package (apt-get install ${packages[*]})" >&2
        exit 2
    }
done

made='^(matrix-search[-_].*\.(deb|tar\.gz|zip|html|py|buildinfo)|SHA256SUMS)$'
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

[[ -z ${SOURCE_DATE_EPOCH:-} ]] || echo "time stamps: SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each from a new build folder, so that nothing configured by hand earlier
# finds its way into a release.
build() { # preset
    echo "building: $1" >&2
    { cmake --preset "$1" -B "$work/$1" && cmake --build "$work/$1"; } >"$work/$1.log" 2>&1 ||
        { cat "$work/$1.log" >&2; exit 1; }
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/$1/CMakeCache.txt")
}
# The packages, made as the `package` workflow makes them (tools/pack.sh).
packed() { # preset
    build "$1"
    cmake --build "$work/$1" --target packages | sed "/Built target/d" >&2
    if [[ -z ${SOURCE_DATE_EPOCH:-} && -z ${said_when:-} ]]; then
        said_when=$(<"$work/$1/source-date-epoch")
        echo "time stamps: $(date -u -d "@$said_when" '+%Y-%m-%d %H:%M') UTC, CHANGELOG.md's newest release" >&2
    fi
    shopt -s nullglob
    mv -- "$work/$1"/matrix-search[-_]*.{deb,tar.gz,zip} "$out/"
    shopt -u nullglob
}
packed release-amd64
packed release-arm64
packed release-windows
# The page: the program for WebAssembly, for any browser.
build web
cp "$work/web/matrix-search-$version.html" "$out/"
# The checking kit, as the release build made it.
cp "$work/release-amd64/matrix-search-check-$version.py" "$out/"

# The .buildinfo, by dpkg-genbuildinfo from the packages above (with
# build-essential and the essential ones) and the artifacts, less its fields
# that differ from build to build: date, path, environment, the machine's taints.
mkdir -p "$work/info/debian"
(
    cd "$work/info"
    cp "$work/release-amd64/debian/changelog" debian/
    depends=$(printf '%s, ' "${packages[@]}")
    sed "/^Source:/a Build-Depends: ${depends%, }" "$work/release-amd64/debian/control" >debian/control
    for path in "$out"/matrix-search[-_]*; do
        echo "${path##*/} utils optional"
    done >debian/files
    dpkg-genbuildinfo --build=binary -u"$out" -O |
        awk '/^[^ ]/ { skip = $1 ~ /^(Build-Date|Build-Path|Build-Tainted-By|Environment):$/ } !skip'
) >"$work/buildinfo"
mv "$work/buildinfo" "$out/matrix-search_${version}_amd64.buildinfo"

(cd "$out" && sha256sum -- matrix-search[-_]* >SHA256SUMS)
echo "$out:" >&2
ls -l "$out" >&2
