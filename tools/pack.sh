#!/usr/bin/env bash
# Packs what `cmake --install` puts in place from the build folder BUILD, into
# that folder: NAME.tar.gz (NAME.zip for Windows), and ARCHITECTURE's .deb
# when one is given. The `packages` target runs it, for the `package` workflow
# and tools/release.sh alike: one packing, one set of bytes.
#
# Every time stamp is the release's time (configure reads it from
# CHANGELOG.md; SOURCE_DATE_EPOCH, when set, wins), which must have come;
# every owner root, every mode fixed, every archive in name order. Not CPack:
# it packs files in the order the file system lists them and counts
# directories by their size on disk, so the same files packed on ext4 and on
# tmpfs differed.
set -euo pipefail
build=$1 name=$2 architecture=${3:-}

if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
    from="SOURCE_DATE_EPOCH's"
else
    SOURCE_DATE_EPOCH=$(<"$build/source-date-epoch")
    from="CHANGELOG.md's newest release's"
fi
if ((SOURCE_DATE_EPOCH > $(date +%s))); then
    echo "refusing to stamp the packages with $from time, $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M') UTC:" \
        "it has not come yet, and unpacking them would say every file is from the future" >&2
    exit 1
fi
export SOURCE_DATE_EPOCH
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
    # dpkg-gencontrol counts Installed-Size on the tree as it stands, before DEBIAN.
    control=$(cd "$build" && DEB_HOST_ARCH=$architecture dpkg-gencontrol -P"$root" -O)
    mkdir "$root/DEBIAN"
    echo "$control" >"$root/DEBIAN/control"
    (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
    stamp "$root"
    dpkg-deb --root-owner-group -Zgzip --build "$root" "$build"
fi
