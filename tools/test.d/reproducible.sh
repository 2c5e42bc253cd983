#!/usr/bin/env bash
# Part of test.sh: the release package is reproducible. Two copies of the source tree at
# different paths, each configured with the `windows` preset in its own folder, must give a
# byte-identical tavrel.exe, tavrel-<version>-win-x64.zip and tavrel-<version>-win-x64.msi (the
# installer packing the same program, guide and notices, with fixed summary information). The program must hold no debug
# information, no absolute Unix path (of either copy, the build machine or the toolchain) and
# no link time stamp, with its unstripped copy left in the build folder; the ZIP must hold
# exactly the program, the guide, the notices taken from the toolchain's copyright files and
# SHA256SUMS that match them; without Python the package step must fail; doc/building.md must name
# the toolchain that made the package. Only the program and the package are built (about two
# builds of tavrel.exe). TAVREL_REPRO_KEEP=1 keeps the copies; they are kept anyway when a
# check fails.
set -u
unset SOURCE_DATE_EPOCH  # the package's default date is checked below
cd "$(dirname "$0")/../.."
root=$(pwd)

version=$(sed -n 's/^#define TAVREL_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]\+\)$/\2/p' res/version.h | paste -sd.)
[ -n "$version" ] || { echo "no version in res/version.h" >&2; exit 1; }
zip_name=tavrel-$version-win-x64.zip
msi_name=tavrel-$version-win-x64.msi

tree_a=$(mktemp -d /tmp/tavrel-repro-a.XXXXXX)/source
tree_b=$root/build/repro-b/a-longer-folder/source
rm -rf "$root/build/repro-b"
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

copy_tree() {  # copy_tree <dest>: the files of this commit and working tree, no build output
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
      tar --null -T - -cf - | tar -xf - -C "$1"
  else
    tar --exclude=./build -cf - . | tar -xf - -C "$1"
  fi
}

build_package() {  # build_package <tree>: tavrel.exe and the package only
  local tree=$1 out=$1/build/windows
  mkdir -p "$out"
  (cd "$tree" && cmake --preset windows -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON) >"$tree/configure.log" 2>&1 ||
    { tail -30 "$tree/configure.log"; return 1; }
  cmake --build "$out" -j2 --target tavrel package_files >"$tree/build.log" 2>&1 &&
    cmake --build "$out" --target package >>"$tree/build.log" 2>&1 ||
    { grep -E 'error|Error' -A5 "$tree/build.log" | head -60; return 1; }
}

# Both copies first, so that an edit during the builds cannot make them differ.
copy_tree "$tree_a" && copy_tree "$tree_b" || fail "copying the source tree"
for tree in "$tree_a" "$tree_b"; do
  [ $failed = 0 ] || break
  echo "== building the package in $tree"
  build_package "$tree" || fail "build in $tree"
done

exe_a=$tree_a/build/windows/tavrel.exe exe_b=$tree_b/build/windows/tavrel.exe
zip_a=$tree_a/build/windows/$zip_name zip_b=$tree_b/build/windows/$zip_name
msi_a=$tree_a/build/windows/$msi_name msi_b=$tree_b/build/windows/$msi_name
if [ $failed = 0 ]; then
  for f in "$exe_a" "$exe_b" "$zip_a" "$zip_b" "$msi_a" "$msi_b"; do [ -f "$f" ] || fail "missing $f"; done
fi
if [ $failed = 0 ]; then
  cmp "$exe_a" "$exe_b" || fail "tavrel.exe differs between the two builds"
  cmp "$zip_a" "$zip_b" || fail "$zip_name differs between the two builds"
  cmp "$msi_a" "$msi_b" || fail "$msi_name differs between the two builds"

  # No debug information and no absolute Unix path, in narrow or wide strings (a path begins
  # after anything that cannot be part of a path or a URL), and no link time.
  unix_path='(^|[^[:alnum:]._~+:/-])/[[:alnum:]._+-]+/[[:alnum:]._+/-]+'
  for exe in "$exe_a" "$exe_b"; do
    # Device names (/dev/uinput) are texts of the one table both programs share, not build paths.
    paths=$( (strings -a "$exe"; strings -a -el "$exe") | grep -oE "$unix_path" | grep -vE '^.?/dev/' | sort -u | head -5)
    [ -z "$paths" ] || fail "$exe holds absolute paths: $(echo $paths)"
    for dir in "$tree_a" "$tree_b" "$root"; do
      if strings -a "$exe" | grep -qF "$dir" || strings -a -el "$exe" | grep -qF "$dir"; then
        fail "$exe holds the path $dir"
      fi
    done
    sections=$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 ~ /^\.debug/ {print $2}' | paste -sd' ')
    [ -z "$sections" ] || fail "$exe carries debug sections: $sections"
    stamp=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
    [ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || fail "$exe has the link time stamp '$stamp'"
    unstripped=$(dirname "$exe")/tavrel-unstripped.exe
    x86_64-w64-mingw32-objdump -h "$unstripped" 2>/dev/null | grep -q '\.debug_info' ||
      fail "no unstripped program with debug information beside $exe"
  done

  # The package: exactly these files, the program as built, checksums that match.
  entries=$(unzip -Z1 "$zip_a" | paste -sd' ')
  [ "$entries" = "README-ja-en.txt SHA256SUMS THIRD-PARTY-NOTICES.txt tavrel.exe" ] || fail "package entries: $entries"
  unpacked=$(dirname "$tree_a")/unpacked
  mkdir -p "$unpacked" && unzip -q -o "$zip_a" -d "$unpacked" || fail "unzip $zip_a"
  cmp "$unpacked/tavrel.exe" "$exe_a" || fail "the packaged tavrel.exe is not the built one"
  [ "$(cut -d' ' -f3 "$unpacked/SHA256SUMS" | paste -sd' ')" = "README-ja-en.txt THIRD-PARTY-NOTICES.txt tavrel.exe" ] ||
    fail "SHA256SUMS does not list the guide, the notices and the program"
  (cd "$unpacked" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
  [ "$(unzip -Z -T "$zip_a" | awk '$1 ~ /^-/ {print $7}' | sort -u)" = "19800101.000000" ] ||
    fail "package entries do not all carry the fixed date"

  # The installer: the same three files, fixed summary times, no path of the build.
  msi_files=$(msiinfo export "$msi_a" File 2>/dev/null | tr -d '\r' | tail -n +4 | cut -f3 | sort | paste -sd' ')
  [ "$msi_files" = "README-ja-en.txt THIRD-PARTY-NOTICES.txt tavrel.exe" ] || fail "installer files: $msi_files"
  mkdir -p "$unpacked/msi" && msiextract -C "$unpacked/msi" "$msi_a" >/dev/null 2>&1 || fail "msiextract $msi_a"
  for f in tavrel.exe README-ja-en.txt THIRD-PARTY-NOTICES.txt; do
    cmp -s "$(find "$unpacked/msi" -name "$f" | head -1)" "$unpacked/$f" || fail "the installer's $f is not the ZIP's"
  done
  [ "$(msiinfo suminfo "$msi_a" 2>/dev/null | grep -c 'Tue Jan  1 00:00:00 1980')" = 2 ] ||
    fail "the installer's summary times are not fixed"
  for dir in "$tree_a" "$tree_b" /tmp; do
    strings -a "$msi_a" | grep -qF "$dir/" && fail "$msi_name holds the path $dir"
  done

  # The notices: the runtime's copyright file whole, and GCC's runtime exception, as installed.
  notices=$unpacked/THIRD-PARTY-NOTICES.txt
  mingw_copyright=$(sed -n 's/^TAVREL_MINGW_COPYRIGHT:FILEPATH=//p' "$tree_a/build/windows/CMakeCache.txt")
  gcc_copyright=$(sed -n 's/^TAVREL_GCC_COPYRIGHT:FILEPATH=//p' "$tree_a/build/windows/CMakeCache.txt")
  python3 - "$notices" "$mingw_copyright" "$gcc_copyright" <<'EOF_PY' || fail "the notices are not the installed copyright texts"
import re, sys
notices = open(sys.argv[1], encoding="utf-8-sig", newline="").read().replace("\r\n", "\n")
mingw = open(sys.argv[2], encoding="utf-8").read()
gcc = open(sys.argv[3], encoding="utf-8").read()
exception = re.search(r"^GCC RUNTIME LIBRARY EXCEPTION\n.*?requirements of the license of GCC\.", gcc, re.S | re.M)
sys.exit(0 if mingw in notices and exception and exception.group(0) in notices else 1)
EOF_PY
  for text in 'mingw-w64-libraries/winpthreads/*' 'Version 3.1, 31 March 2009' 'Redistributions in binary form'; do
    grep -qF "$text" "$notices" || fail "the notices lack '$text'"
  done
  [ "$(head -c3 "$notices" | od -An -tx1 | tr -d ' ')" = efbbbf ] && grep -q $'\r$' "$notices" ||
    fail "the notices are not UTF-8 with a byte-order mark and CR LF"

  # Without Python the deterministic rewrite cannot run: the package step fails, no ZIP is left.
  out_a=$tree_a/build/windows
  rm -f "$zip_a" "$msi_a"
  if cmake -S "$tree_a" -B "$out_a" -UPython3_EXECUTABLE -U_Python3_EXECUTABLE -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON \
      >"$tree_a/configure-nopython.log" 2>&1; then
    cmake --build "$out_a" --target package >"$tree_a/package-nopython.log" 2>&1 &&
      fail "the package step succeeded without Python"
    [ -e "$zip_a" ] && fail "the package step left $zip_name without its rewrite"
    [ -e "$msi_a" ] && fail "the package step left $msi_name without Python"
  else
    fail "configuring without Python"
  fi
fi

# doc/building.md names the toolchain a byte-identical rebuild needs: the one used here.
python=$(sed -n 's/^_\?Python3_EXECUTABLE:[A-Z]*=//p' "$tree_b/build/windows/CMakeCache.txt" | head -1)
toolchain=("CMake $(cmake --version | sed -n '1s/^cmake version //p')"
           "$("${python:-python3}" -c 'import sys, zlib; print("Python %d.%d with zlib %s" % (sys.version_info[:2] + (zlib.ZLIB_RUNTIME_VERSION,)))')")
if command -v dpkg-query >/dev/null; then
  for package in g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wixl python3-olefile; do
    toolchain+=("$package $(dpkg-query -W -f='${Version}' "$package")")
  done
fi
for entry in "${toolchain[@]}"; do
  grep -qF -- "$entry" doc/building.md || fail "doc/building.md does not name the toolchain used: '$entry'"
done

if [ $failed = 0 ]; then
  zip_listing=$(unzip -l "$zip_b")
  echo "$zip_listing"
  echo "reproducible: $zip_name $(stat -c %s "$zip_b") bytes $(sha256sum <"$zip_b" | cut -d' ' -f1)"
  echo "reproducible: $msi_name $(stat -c %s "$msi_b") bytes $(sha256sum <"$msi_b" | cut -d' ' -f1)"
  [ "${TAVREL_REPRO_KEEP:-0}" = 1 ] || rm -rf "$(dirname "$tree_a")" "$root/build/repro-b"
else
  echo "kept for inspection: $tree_a $tree_b" >&2
fi
exit $failed
