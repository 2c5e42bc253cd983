#!/usr/bin/env bash
# Part of test.sh: the release package is reproducible. Two copies of the source tree at
# different paths, each configured with the `windows` preset in its own folder, must give a
# byte-identical tavrel.exe and tavrel-<version>-win-x64.zip. The program must hold neither
# copy's path nor a link time stamp, and the ZIP must hold exactly the program, the guide and
# SHA256SUMS that match them. Only the program and the package are built (about two builds of
# tavrel.exe). TAVREL_REPRO_KEEP=1 keeps the copies; they are kept anyway when a check fails.
set -u
unset SOURCE_DATE_EPOCH  # the package's default date is checked below
cd "$(dirname "$0")/../.."
root=$(pwd)

version=$(sed -n 's/^#define TAVREL_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]\+\)$/\2/p' res/version.h | paste -sd.)
[ -n "$version" ] || { echo "no version in res/version.h" >&2; exit 1; }
zip_name=tavrel-$version-win-x64.zip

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
if [ $failed = 0 ]; then
  for f in "$exe_a" "$exe_b" "$zip_a" "$zip_b"; do [ -f "$f" ] || fail "missing $f"; done
fi
if [ $failed = 0 ]; then
  cmp "$exe_a" "$exe_b" || fail "tavrel.exe differs between the two builds"
  cmp "$zip_a" "$zip_b" || fail "$zip_name differs between the two builds"

  # No build path, in narrow or wide strings, and no link time.
  for exe in "$exe_a" "$exe_b"; do
    for dir in "$tree_a" "$tree_b" "$root"; do
      if strings -a "$exe" | grep -qF "$dir" || strings -a -el "$exe" | grep -qF "$dir"; then
        fail "$exe holds the path $dir"
      fi
    done
    stamp=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
    [ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || fail "$exe has the link time stamp '$stamp'"
  done

  # The package: exactly these files, the program as built, checksums that match.
  entries=$(unzip -Z1 "$zip_a" | paste -sd' ')
  [ "$entries" = "README-ja-en.txt SHA256SUMS tavrel.exe" ] || fail "package entries: $entries"
  unpacked=$(dirname "$tree_a")/unpacked
  mkdir -p "$unpacked" && unzip -q -o "$zip_a" -d "$unpacked" || fail "unzip $zip_a"
  cmp "$unpacked/tavrel.exe" "$exe_a" || fail "the packaged tavrel.exe is not the built one"
  [ "$(cut -d' ' -f3 "$unpacked/SHA256SUMS" | paste -sd' ')" = "README-ja-en.txt tavrel.exe" ] ||
    fail "SHA256SUMS does not list the guide and the program"
  (cd "$unpacked" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
  [ "$(unzip -Z -T "$zip_a" | awk '$1 ~ /^-/ {print $7}' | sort -u)" = "19800101.000000" ] ||
    fail "package entries do not all carry the fixed date"
fi

if [ $failed = 0 ]; then
  echo "reproducible: $zip_name $(sha256sum <"$zip_a" | cut -d' ' -f1)"
  [ "${TAVREL_REPRO_KEEP:-0}" = 1 ] || rm -rf "$(dirname "$tree_a")" "$root/build/repro-b"
else
  echo "kept for inspection: $tree_a $tree_b" >&2
fi
exit $failed
