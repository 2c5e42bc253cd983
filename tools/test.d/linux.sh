#!/usr/bin/env bash
# tavreld's release build (the linux preset: optimised, no sanitizers; its tests run with the
# native preset's, under the sanitizers) and its Debian package: the files and fields it must
# have, and the same bytes again from a copy of the source tree at another path, built later.
# TAVREL_REPRO_KEEP=1 keeps the copy; it is kept anyway when a check fails.
set -u
unset SOURCE_DATE_EPOCH
cd "$(dirname "$0")/../.."
root=$(pwd)
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

version=$(sed -n 's/^#define TAVREL_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]\+\)$/\2/p' res/version.h | paste -sd.)
deb_name=tavrel_${version}_amd64.deb

build_package() {  # build_package <tree>
  (cd "$1" && cmake --preset linux >/dev/null && cmake --build --preset linux && cmake --build --preset linux --target package) \
    >"$1/build/linux-package.log" 2>&1 || { tail -30 "$1/build/linux-package.log"; return 1; }
}

mkdir -p build
build_package "$root" || { echo "FAILED: the linux preset's build or package" >&2; exit 1; }
deb=$root/build/linux/$deb_name
build/linux/tavreld --help >/dev/null || fail "tavreld --help"
[ -f "$deb" ] || { echo "FAILED: no $deb" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb")
for want in ./usr/bin/tavreld ./usr/lib/systemd/user/tavreld.service ./usr/lib/udev/rules.d/70-tavrel-uinput.rules \
  ./usr/share/doc/tavrel/copyright ./usr/share/doc/tavrel/README-linux-ja-en.txt; do
  grep -q " $want\$" <<<"$contents" || fail "the package has no $want"
done
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/tavreld$' <<<"$contents" || fail "tavreld not root-owned and executable"
grep -qv ' 1980-01-01 00:00 ' <<<"$(grep -- '^-' <<<"$contents")" && fail "an entry without the fixed date"
info=$(dpkg-deb -f "$deb" Package Version Architecture Depends)
grep -qx "Version: $version" <<<"$info" || fail "Version: $info"
grep -qx "Architecture: amd64" <<<"$info" || fail "Architecture: $info"
grep -q "libsystemd0" <<<"$info" || fail "Depends: $info"
unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/systemd/user/tavreld.service)
for want in Type=notify Restart=on-failure ExecStart=/usr/bin/tavreld WantedBy=default.target; do
  grep -qx "$want" <<<"$unit" || fail "the unit has no $want"
done
# The unit as systemd reads it: started with any user session, desktop or none, and nothing
# for systemd-analyze to say (the program at the built one's path, the only change).
grep -q graphical-session <<<"$unit" && fail "the unit waits for a graphical session"
verify=$(mktemp -d)
mkdir -m 700 "$verify/run"
sed "s|^ExecStart=/usr/bin/tavreld\$|ExecStart=$root/build/linux/tavreld|" <<<"$unit" >"$verify/tavreld.service"
said=$(cd "$verify" && XDG_RUNTIME_DIR=$verify/run systemd-analyze verify --user ./tavreld.service 2>&1) ||
  fail "systemd-analyze verify --user failed"
[ -z "$said" ] || fail "systemd-analyze verify --user: $said"
rm -rf "$verify"
# uinput: loaded at boot, and at once by the postinst, with udev told again.
[ "$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/modules-load.d/tavrel.conf | grep -v '^#')" = uinput ] ||
  fail "no modules-load.d/tavrel.conf with uinput"
postinst=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./postinst) || fail "the package has no postinst"
grep -q '^  modprobe uinput' <<<"$postinst" && grep -q 'udevadm trigger --action=change --sysname-match=uinput' <<<"$postinst" ||
  fail "the postinst does not load uinput and trigger udev: $postinst"
dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - ./postinst | grep -q '^-rwxr-xr-x' || fail "the postinst is not executable"
build/linux/tavreld --version | grep -qx "tavreld $version" || fail "tavreld --version: $(build/linux/tavreld --version)"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/udev/rules.d/70-tavrel-uinput.rules |
  grep -q 'KERNEL=="uinput".*TAG+="uaccess"' || fail "the udev rule does not give the seat /dev/uinput"
readelf -d build/linux/tavreld | grep NEEDED | grep -qv 'libsystemd\|libstdc++\|libm\.\|libgcc_s\|libc\.' &&
  fail "tavreld needs a library beyond libsystemd and the C/C++ runtime: $(readelf -d build/linux/tavreld | grep NEEDED)"

# The same bytes from another path, built later.
copy=$root/build/repro-linux/another-folder/source
rm -rf "$root/build/repro-linux"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done | tar --null -T - -cf - | tar -xf - -C "$copy"
mkdir -p "$copy/build"
if build_package "$copy"; then
  cmp "$copy/build/linux/tavreld" build/linux/tavreld || fail "tavreld differs between the two builds"
  cmp "$copy/build/linux/$deb_name" "$deb" || fail "$deb_name differs between the two builds"
  grep -qa "$root\|$copy" "$deb" && fail "a source or build path in the package"
else
  fail "the build in $copy"
fi
[ $failed = 0 ] && [ "${TAVREL_REPRO_KEEP:-0}" != 1 ] && rm -rf "$root/build/repro-linux"
[ $failed = 0 ] && echo "tavreld release build and package: ok"
exit $failed
