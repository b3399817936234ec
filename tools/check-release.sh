#!/usr/bin/env bash
# Checks the packages and the release, as root (it mounts a tmpfs and makes
# the release a second time as another user): what the packages hold, that
# their programs are, byte for byte, the ones the tests ran, lintian, the
# .buildinfo, and a release made twice, the second time as another user from
# a source archive, bit-identical. .ci/run calls it once the workflows test,
# arm64, windows and web-test have built and tested their programs; it leaves
# the release in build/dist.
set -euo pipefail
cd "$(dirname "$0")/.."

guard=$(mktemp -d)
chmod 755 "$guard"
# Runs under set -e: a command failing here would fail the whole run.
cleanup() {
    if mountpoint -q "$guard/second"; then umount "$guard/second" || true; fi
    rm -rf "$guard"
}
trap cleanup EXIT
fail() { echo "$*" >&2; exit 1; }

echo "== packages"
# The same bytes as a program the tests ran, once stripped as packages strip
# (at the release's time: strip stamps a Windows program with it).
same_program() { # tested program, strip, packaged program
    SOURCE_DATE_EPOCH=$(<build/release-amd64/source-date-epoch) "$2" -o "$guard/stripped" "$1"
    cmp "$guard/stripped" "$3" || fail "$3 is not the program the tests ran ($1)"
}
cmake --workflow --preset package
deb=$(echo build/release-amd64/matrix-search_*.deb)
tgz=$(echo build/release-amd64/matrix-search-*.tar.gz)
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$guard/deb-files"
for expected in ./usr/bin/matrix-search ./usr/share/man/man1/matrix-search.1.gz \
    ./usr/share/doc/matrix-search/changelog.gz ./usr/share/lintian/overrides/matrix-search; do
    grep -qx "$expected" "$guard/deb-files" || fail "$deb lacks $expected"
done
top=$(basename "$tgz" .tar.gz)
tar -tzf "$tgz" >"$guard/tgz-files"
for expected in bin/matrix-search share/man/man1/matrix-search.1.gz README.md CHANGELOG.md; do
    grep -qx "$top/$expected" "$guard/tgz-files" || fail "$tgz lacks $top/$expected"
done
grep -qF "\`$top/bin/matrix-search\`" README.md || fail "the README does not say the program is $top/bin/matrix-search"
# The release program is hardened static-pie: position-independent, read-only
# relocations bound at start, no library. Its package depends on nothing.
readelf -hldW build/release-amd64/matrix-search >"$guard/elf"
for expected in 'Type: +DYN' 'GNU_RELRO' '\(FLAGS\) +BIND_NOW'; do
    grep -Eq "$expected" "$guard/elf" || fail "the release program lacks $expected"
done
if grep -Eq "NEEDED|INTERP" "$guard/elf"; then fail "the release program is not static"; fi
[[ -z $(dpkg-deb -f "$deb" Depends) ]] || fail "$deb depends on $(dpkg-deb -f "$deb" Depends), but its program is static"
dpkg-deb -x "$deb" "$guard/unpacked"
# Installed-Size as dpkg-gencontrol counts it on what the package unpacks to.
counted=$(cd build/release-amd64 && DEB_HOST_ARCH=amd64 dpkg-gencontrol -P"$guard/unpacked" -O | sed -n 's/^Installed-Size: //p')
[[ $(dpkg-deb -f "$deb" Installed-Size) == "$counted" ]] ||
    fail "$deb says Installed-Size: $(dpkg-deb -f "$deb" Installed-Size); dpkg-gencontrol counts $counted"
same_program build/test/matrix-search strip "$guard/unpacked/usr/bin/matrix-search"
echo "$deb and $tgz hold what they should; their program is the one the tests ran"

echo "== release"
# The script removes nothing it did not make.
mkdir "$guard/busy"
touch "$guard/busy/notes.txt"
if tools/release.sh "$guard/busy" 2>"$guard/refusal"; then fail "release.sh took a folder holding notes.txt"; fi
[[ -f $guard/busy/notes.txt ]] || fail "release.sh deleted a file it did not make"
grep -q "notes.txt" "$guard/refusal" || fail "release.sh did not say why it refused: $(cat "$guard/refusal")"
# Both releases from one copy of the work tree, uncommitted changes included.
git status --porcelain | grep -q . && echo "(the work tree has uncommitted changes: they are in the release)"
mkdir "$guard/source"
tar --exclude=./build --exclude=./.git --exclude=./web/node_modules -cf - . | tar -C "$guard/source" -xf -
cp -r "$guard/source" "$guard/first"
# Run from a folder other than the one that holds it: FOLDER is taken from there.
(cd build && "$guard/first/tools/release.sh" dist)
(cd build/dist && sha256sum -c SHA256SUMS)
grep -q ' matrix-search_[^ ]*\.buildinfo$' build/dist/SHA256SUMS || fail "SHA256SUMS lists no .buildinfo"
# The package workflow packs as the release does: the same files.
for package in build/release-amd64/matrix-search[-_]*.{deb,tar.gz}; do
    cmp "$package" "build/dist/${package##*/}" || fail "the package workflow's ${package##*/} is not the release's"
done
# The .buildinfo names, at its installed version, the package of every
# compiler, assembler, linker and library the release is built with.
used=(clang++ wasm-ld wasm-opt)
for compiler in x86_64-linux-gnu-g++ aarch64-linux-gnu-g++ x86_64-w64-mingw32-g++-posix; do
    used+=("$compiler")
    for part in cc1plus as ld; do used+=("$("$compiler" -print-prog-name="$part")"); done
    for part in libstdc++.a libc.a libmsvcrt.a; do used+=("$("$compiler" -print-file-name="$part")"); done
done
for part in libc.a libc++.a; do used+=("$(clang++ --target=wasm32-wasi -print-file-name="$part")"); done
checked=0
for file in "${used[@]}"; do
    [[ $file == */* ]] || file=$(command -v "$file") || continue # a library this target does not have
    checked=$((checked + 1))
    owner=$(dpkg-query -S "$(readlink -f "$file")" | sed 's/:.*//')
    named=" $owner (= $(dpkg-query -W -f='${Version}' "$owner"))"
    grep -qxF -e "$named" -e "$named," build/dist/matrix-search_*.buildinfo || fail "the .buildinfo does not name$named, which holds $file"
done
echo "the .buildinfo names the packages of $checked compilers, binutils and libraries, at their versions"
# The second as an unprivileged user, from a source archive (no git), later,
# in another folder on another kind of file system, which lists files in
# another order, with a builder's compilers and flags, which the script must
# keep out, as it keeps its own umask, time zone, locale and home.
mkdir "$guard/second"
if mount -t tmpfs -o size=3g,mode=755 tmpfs "$guard/second" 2>/dev/null; then
    echo "the second release: on a tmpfs"
else
    echo "the second release: on the same file system, as no tmpfs could be mounted here"
fi
cp -r "$guard/source/." "$guard/second"
chown -R nobody:nogroup "$guard/second"
sleep 2
# shellcheck disable=SC2016 # the inner shell expands $1
runuser -u nobody -- env -i PATH="$PATH" HOME="$guard/second" TZ=Asia/Kolkata LANG=C.UTF-8 \
    CXX=clang++ CC=clang CXXFLAGS="-O0 -g3" CPPFLAGS=-DEXTRA=1 LDFLAGS=-Wl,--build-id=sha1 MAKEFLAGS=-k \
    bash -c 'umask 077 && cd "$1" && tools/release.sh out' second "$guard/second"
for artifact in build/dist/matrix-search[-_]* build/dist/SHA256SUMS; do
    cmp "$artifact" "$guard/second/out/${artifact##*/}" || fail "$artifact differs when made again"
done
unreadable=$(find "$guard/second/out" -type f ! -perm -0444)
[[ -z $unreadable ]] || fail "made with umask 077, the release holds files not readable by all: $unreadable"
echo "made twice, the second time by another user from a source archive, with a builder's flags: every artifact bit-identical"

# lintian's own exit status is the gate: 0 clean, 2 a tag named by
# --fail-on, 1 lintian itself failed. Suppressed: what waits for the
# copyright holder, a licence and a maintainer's address.
waiting=no-copyright-file,malformed-contact,bogus-mail-host-in-debian-changelog
lint() { lintian --pedantic --fail-on error,warning --suppress-tags "$waiting" "$@"; }
for deb in build/dist/*.deb; do
    echo "lintian $deb:"
    lint "$deb" | sed 's/^/  /'
done
# A file lintian cannot read: it exits 1 and reports nothing.
echo "not a package" >"$guard/broken.deb"
if lint "$guard/broken.deb" >/dev/null 2>&1; then fail "the lintian gate passed a package lintian cannot read"; fi

# The release's programs are the ones the tests ran, on every target.
for arch in amd64 arm64; do
    dpkg-deb -x build/dist/matrix-search_*_"$arch".deb "$guard/$arch"
done
same_program build/test/matrix-search strip "$guard/amd64/usr/bin/matrix-search"
same_program build/arm64/matrix-search aarch64-linux-gnu-strip "$guard/arm64/usr/bin/matrix-search"
mkdir "$guard/windows"
(cd "$guard/windows" && cmake -E tar xf "$OLDPWD"/build/dist/matrix-search-*-windows-x86_64.zip)
windows=$(echo "$guard"/windows/*)
same_program build/windows/matrix-search.exe x86_64-w64-mingw32-strip "$windows/matrix-search.exe"
cmp build/windows/run-matrix-search.cmd "$windows/run-matrix-search.cmd" ||
    fail "the zip's starter is not the one the tests ran"
for name in README.txt CHANGELOG.txt matrix-search.txt; do
    [[ -s $windows/$name ]] || fail "the zip lacks $name"
    if grep -qv $'\r$' "$windows/$name"; then fail "$name has a line without CR LF"; fi
done
if grep -nE '^\$ |sudo|apt|cmake|\]\(' "$windows/README.txt"; then fail "the zip's README.txt speaks of another system"; fi
cmp build/web-test/matrix-search-*.html build/dist/matrix-search-*.html || fail "the release's page is not the one the tests ran"
echo "the release's programs, starter and page are the ones the tests ran"
