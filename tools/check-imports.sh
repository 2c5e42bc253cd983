#!/usr/bin/env bash
# Every Windows binary must import only Windows' own DLLs (no libgcc, libstdc++, winpthread).
set -u
dir=${1:-build/windows}
bad=0
while IFS= read -r exe; do
  while IFS= read -r dll; do
    case "${dll,,}" in
      libgcc*|libstdc++*|libwinpthread*|*mingw*) echo "$exe imports $dll" >&2; bad=1 ;;
    esac
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p')
done < <(find "$dir" -name '*.exe' -not -path '*/wineprefix/*' -not -path '*/CMakeFiles/*')
exit $bad
