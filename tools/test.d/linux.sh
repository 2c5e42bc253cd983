#!/usr/bin/env bash
# tavreld's release build and its Debian package, for this machine (the linux preset:
# optimised, no sanitizers; its tests run with the native preset's, under the sanitizers) or,
# with the argument linux-arm64, for 64-bit ARM (cross-built; the Linux parts' and the core's
# unit tests and tavreld itself run under qemu-aarch64-static). The package's files and fields,
# what lintian says of it, and the same bytes again from a copy of the source tree at another
# path, built later. TAVREL_REPRO_KEEP=1 keeps the copy; it is kept anyway when a check fails.
set -u
unset SOURCE_DATE_EPOCH
cd "$(dirname "$0")/../.."
root=$(pwd)
preset=${1:-linux}
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

case $preset in
  linux) arch=$(dpkg --print-architecture) ;;
  linux-arm64) arch=arm64 ;;
  *) echo "usage: $0 [linux|linux-arm64]" >&2; exit 2 ;;
esac
case $arch in
  amd64) machine='x86-64' ;;
  arm64) machine='ARM aarch64' ;;
  *) machine=$arch ;;
esac
version=$(sed -n 's/^#define TAVREL_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]\+\)$/\2/p' res/version.h | paste -sd.)
deb_name=tavrel_${version}_${arch}.deb
build=build/$preset

# build_package <tree> [cmake options]: the preset's build (for linux-arm64 the unit tests too,
# unless the options leave them out) and its package.
build_package() {
  local tree=$1
  shift
  (cd "$tree" && cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset" &&
    cmake --build --preset "$preset" --target package) \
    >"$tree/build/$preset-package.log" 2>&1 || { tail -30 "$tree/build/$preset-package.log"; return 1; }
}

mkdir -p build
build_package "$root" || { echo "FAILED: the $preset preset's build or package" >&2; exit 1; }
deb=$root/$build/$deb_name
if [ "$preset" = linux ]; then
  "$build/tavreld" --help >/dev/null || fail "tavreld --help"
  "$build/tavreld" --version | grep -qx "tavreld $version" || fail "tavreld --version: $("$build/tavreld" --version)"
else
  # The test programs, `tavreld --help` and `tavreld --version`, each under qemu (the preset's emulator).
  ctest --preset "$preset" >"$build/ctest.log" 2>&1 || { tail -40 "$build/ctest.log"; fail "the $preset tests under qemu"; }
fi
[ -f "$deb" ] || { echo "FAILED: no $deb" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb")
for want in ./usr/bin/tavreld ./usr/lib/systemd/user/tavreld.service ./usr/lib/udev/rules.d/70-tavrel-uinput.rules \
  ./usr/share/doc/tavrel/copyright ./usr/share/doc/tavrel/changelog.gz ./usr/share/doc/tavrel/README-linux-ja-en.txt \
  ./usr/share/man/man1/tavreld.1.gz; do
  grep -q " $want\$" <<<"$contents" || fail "the package has no $want"
done
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/tavreld$' <<<"$contents" || fail "tavreld not root-owned and executable"
grep -qv ' 1980-01-01 00:00 ' <<<"$(grep -- '^-' <<<"$contents")" && fail "an entry without the fixed date"
program=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/tavreld | file -b -)
grep -q "ELF 64-bit .*$machine" <<<"$program" || fail "the packaged tavreld is not for $arch: $program"
grep -q 'not stripped' <<<"$program" && fail "the packaged tavreld is not stripped"
info=$(dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends)
grep -qx "Version: $version" <<<"$info" || fail "Version: $info"
grep -qx "Architecture: $arch" <<<"$info" || fail "Architecture: $info"
grep -q '^Maintainer: .* <.*@.*>$' <<<"$info" || fail "Maintainer: $info"
# Depends as dpkg-shlibdeps finds it for that architecture: each library with its version.
for library in libc6 'libstdc\+\+6' libsystemd0; do
  grep -Eq "^Depends: (.*, )?$library \(>= [0-9.]+\)(,|$)" <<<"$info" || fail "Depends has no versioned ${library//\\/}: $info"
done
unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/systemd/user/tavreld.service)
for want in Type=notify Restart=on-failure ExecStart=/usr/bin/tavreld WantedBy=default.target; do
  grep -qx "$want" <<<"$unit" || fail "the unit has no $want"
done
# The unit as systemd reads it: started with any user session, desktop or none, and nothing
# for systemd-analyze to say (the program at the built one's path, the only change).
grep -q graphical-session <<<"$unit" && fail "the unit waits for a graphical session"
verify=$(mktemp -d)
mkdir -m 700 "$verify/run"
sed "s|^ExecStart=/usr/bin/tavreld\$|ExecStart=$root/$build/tavreld|" <<<"$unit" >"$verify/tavreld.service"
said=$(cd "$verify" && XDG_RUNTIME_DIR=$verify/run systemd-analyze verify --user ./tavreld.service 2>&1) ||
  fail "systemd-analyze verify --user failed"
[ -z "$said" ] || fail "systemd-analyze verify --user: $said"
rm -rf "$verify"
# uinput: loaded at boot, and at once by the postinst, with udev told again.
[ "$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/modules-load.d/tavrel.conf | grep -v '^#')" = uinput ] ||
  fail "no modules-load.d/tavrel.conf with uinput"
# The maintainer scripts run with every command they call replaced by one that records its
# arguments: uinput loaded, udev's rules reloaded before the trigger (where udev runs), running
# user instances restarted on an upgrade only and stopped on removal only.
scripts=$(mktemp -d)
dpkg-deb --ctrl-tarfile "$deb" | tar -xf - -C "$scripts" ./postinst ./prerm || fail "the package has no postinst or prerm"
for script in postinst prerm; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - "./$script" | grep -q '^-rwxr-xr-x' || fail "the $script is not executable"
done
mkdir "$scripts/bin"
for command in modprobe udevadm deb-systemd-invoke; do
  printf '#!/bin/sh
echo "%s $*" >>"%s/calls"
' "$command" "$scripts" >"$scripts/bin/$command"
  chmod 755 "$scripts/bin/$command"
done
calls() {  # calls <script> <arguments...>: the commands it ran, one line each
  rm -f "$scripts/calls"
  PATH=$scripts/bin:/usr/bin:/bin sh "$scripts/$1" "${@:2}" || fail "$1 $*: exit code $?"
  cat "$scripts/calls" 2>/dev/null
}
udev=()
[ -d /run/udev ] && udev=("udevadm control --reload" "udevadm trigger --action=change --sysname-match=uinput")
expect_calls() {  # expect_calls <what> <got> <wanted lines...>
  local what=$1 got=$2
  shift 2
  [ "$got" = "$(printf '%s\n' "$@" | sed '/^$/d')" ] || fail "$what: got [$got], wanted [$*]"
}
expect_calls "postinst configure (install)" "$(calls postinst configure)" "modprobe uinput" "${udev[@]}"
expect_calls "postinst configure (upgrade)" "$(calls postinst configure 0.9.0.0)" "modprobe uinput" "${udev[@]}" \
  "deb-systemd-invoke --user restart tavreld.service"
expect_calls "prerm remove" "$(calls prerm remove)" "deb-systemd-invoke --user stop tavreld.service"
expect_calls "prerm upgrade" "$(calls prerm upgrade "$version")" ""
reload=$(grep -n 'udevadm control --reload' "$scripts/postinst" | cut -d: -f1)
trigger=$(grep -n 'udevadm trigger' "$scripts/postinst" | cut -d: -f1)
[ -n "$reload" ] && [ -n "$trigger" ] && [ "$reload" -lt "$trigger" ] || fail "the postinst does not reload udev's rules before its trigger"
rm -rf "$scripts"
# The manual page names every option of --help.
manual=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/tavreld.1.gz | gzip -dc)
for option in $("$root/$build/tavreld" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  [ "$preset" = linux ] || break  # a cross-built tavreld does not run here
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" <<<"$manual" || fail "the manual page does not name $option"
done
# One maintainer: the Maintainer field, the changelog's signature and the copyright file's contact.
maintainer=$(sed -n 's/^Maintainer: //p' <<<"$info")
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tavrel/copyright)
grep -qxF "Upstream-Contact: $maintainer" <<<"$copyright" || fail "the copyright file names another contact than $maintainer"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tavrel/changelog.gz | gzip -dc | grep -qF " -- $maintainer  " ||
  fail "the changelog is signed by another than $maintainer"
grep -Eq '@([^>]*\.)?(example\.(org|com|net)|example|invalid|test|localhost)>$' <<<"$maintainer" &&
  echo "WARNING: the package's maintainer $maintainer has no real address (set -DTAVREL_MAINTAINER)" >&2
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/udev/rules.d/70-tavrel-uinput.rules |
  grep -q 'KERNEL=="uinput".*TAG+="uaccess"' || fail "the udev rule does not give the seat /dev/uinput"
needed=$(LC_ALL=C readelf -d "$build/tavreld" | grep NEEDED)
grep -qv 'libsystemd\|libstdc++\|libm\.\|libgcc_s\|libc\.' <<<"$needed" &&
  fail "tavreld needs a library beyond libsystemd and the C/C++ runtime: $needed"

# Debian's own checker: no error; any warning is shown.
lint=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges')
[ -n "$lint" ] && echo "lintian $deb_name:" && sed 's/^/  /' <<<"$lint"
grep -q '^E:' <<<"$lint" && fail "lintian finds errors in $deb_name"

# The same bytes from another path, built later (tavreld and its package only).
copy=$root/build/repro-$preset/another-folder/source
rm -rf "$root/build/repro-$preset"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done | tar --null -T - -cf - | tar -xf - -C "$copy"
mkdir -p "$copy/build"
if build_package "$copy" -DTAVREL_TESTS=OFF; then
  cmp "$copy/$build/tavreld" "$build/tavreld" || fail "tavreld differs between the two builds"
  cmp "$copy/$build/$deb_name" "$deb" || fail "$deb_name differs between the two builds"
  grep -qa "$root\|$copy" "$deb" && fail "a source or build path in the package"
else
  fail "the build in $copy"
fi
[ $failed = 0 ] && [ "${TAVREL_REPRO_KEEP:-0}" != 1 ] && rm -rf "$root/build/repro-$preset"
[ $failed = 0 ] && echo "tavreld $arch release build and package: ok"
exit $failed
