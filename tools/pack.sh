#!/usr/bin/env bash
# Packs what `cmake --install` puts in place from the build folder BUILD, into
# that folder: NAME.tar.gz (NAME.zip for Windows), and ARCHITECTURE's .deb
# when one is given. The `packages` target runs it, for the `package` workflow
# and tools/release.sh alike: one packing, one set of bytes.
#
# Every time stamp is the release's time (CHANGELOG.md's newest release's;
# SOURCE_DATE_EPOCH, when set, wins), which must have come, and is left in
# BUILD/source-date-epoch; every owner root, every mode fixed, every archive
# in name order. Not CPack: it packs files in the order the file system lists
# them and counts directories by their size on disk, so the same files packed
# on ext4 and on tmpfs differed.
set -euo pipefail
build=$1 name=$2 architecture=${3:-}
changelog=$(dirname "$0")/../CHANGELOG.md

# CHANGELOG.md in Debian's format, into BUILD/debian/changelog, where
# dpkg-gencontrol takes the version from: each release "## VERSION
# (YYYY-MM-DD)", or "(YYYY-MM-DD HH:MM)" in UTC, and its "- " items, their
# further lines indented by two blanks. GNU date reads the times. Sets
# `released` to the newest release's, in seconds since 1970.
package=$(sed -n 's/^Source: //p' "$build/debian/control")
maintainer=$(sed -n 's/^Maintainer: //p' "$build/debian/control")
[[ $maintainer == *"<"*">" ]] || maintainer+=" <>" # its address, empty until there is one
released=
trailer=
while IFS= read -r line; do
    if [[ $line =~ ^'## '([^ ]+)' ('([0-9]{4}-[0-9]{2}-[0-9]{2})( [0-9]{2}:[0-9]{2})?')'$ ]]; then
        when="${BASH_REMATCH[2]}${BASH_REMATCH[3]:- 00:00} UTC"
        dated=$(LC_ALL=C date -u -d "$when" '+%a, %d %b %Y %H:%M:%S +0000') ||
            { echo "CHANGELOG.md: no such time: $line" >&2; exit 1; }
        [[ -n $released ]] || released=$(date -u -d "$when" +%s)
        printf '%s%s (%s) unstable; urgency=medium\n\n' "$trailer" "$package" "${BASH_REMATCH[1]}"
        trailer=$'\n'" -- $maintainer  $dated"$'\n\n'
    elif [[ -n $trailer && $line =~ ^'- '(.*) ]]; then
        printf '  * %s\n' "${BASH_REMATCH[1]}"
    elif [[ -n $trailer && $line =~ ^'  '(.*) ]]; then
        printf '    %s\n' "${BASH_REMATCH[1]}"
    fi
done <"$changelog" >"$build/debian/changelog"
printf '%s' "${trailer%$'\n'}" >>"$build/debian/changelog"
[[ -n $released ]] || { echo "$changelog names no release" >&2; exit 1; }

if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
    from="SOURCE_DATE_EPOCH's"
else
    SOURCE_DATE_EPOCH=$released
    from="CHANGELOG.md's newest release's"
fi
if ((SOURCE_DATE_EPOCH > $(date +%s))); then
    echo "refusing to stamp the packages with $from time, $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M') UTC:" \
        "it has not come yet, and unpacking them would say every file is from the future" >&2
    exit 1
fi
export SOURCE_DATE_EPOCH
echo "$SOURCE_DATE_EPOCH" >"$build/source-date-epoch"
# Zip stores local times; what is packed gets its modes from the umask.
export TZ=UTC
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stage() { # component, folder
    cmake --install "$build" --component "$1" --prefix "$2" --strip >/dev/null
}
stamp() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

stage Unspecified "$work/$name/$name"
stage archive "$work/$name/$name"
stamp "$work/$name"
if [[ $name == *windows* ]]; then
    rm -f "$build/$name.zip"
    (cd "$work/$name" && find "$name" -print | LC_ALL=C sort | zip -q -X -D -@ "$build/$name.zip")
    echo "packed $build/$name.zip"
else
    tar -C "$work/$name" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner -cf - "$name" |
        gzip -9n >"$build/$name.tar.gz"
    echo "packed $build/$name.tar.gz"
fi

if [[ -n $architecture ]]; then
    root=$work/deb
    stage Unspecified "$root/usr"
    stage debian "$root/usr"
    mkdir -p "$root/usr/share/doc/$package"
    gzip -9n <"$build/debian/changelog" >"$root/usr/share/doc/$package/changelog.gz"
    # dpkg-gencontrol counts Installed-Size on the tree as it stands, before DEBIAN.
    control=$(cd "$build" && DEB_HOST_ARCH=$architecture dpkg-gencontrol -P"$root" -O)
    mkdir "$root/DEBIAN"
    echo "$control" >"$root/DEBIAN/control"
    (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
    stamp "$root"
    dpkg-deb --root-owner-group -Zgzip --build "$root" "$build"
fi
