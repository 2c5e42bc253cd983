#!/usr/bin/env bash
# Every Windows binary must import only Windows' own DLLs (no libgcc, libstdc++, winpthread).
# The program itself, which runs elevated, imports only DLLs that Windows protects as known
# DLLs (always taken from System32, never from the program's folder), plus COMCTL32.dll,
# which its manifest binds to the side-by-side assembly. Any other DLL is loaded at run time
# from System32 only.
set -u
dir=${1:-build/windows}
known=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll "
known+=" rpcrt4.dll setupapi.dll shell32.dll shlwapi.dll user32.dll ws2_32.dll "
bad=0
found=0
while IFS= read -r exe; do
  while IFS= read -r dll; do
    case "${dll,,}" in
      libgcc*|libstdc++*|libwinpthread*|*mingw*) echo "$exe imports $dll" >&2; bad=1 ;;
    esac
    if [ "$(basename "$exe")" = tavrel.exe ]; then
      found=1
      [[ "$known" == *" ${dll,,} "* ]] || { echo "$exe imports $dll, which is no known DLL" >&2; bad=1; }
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p')
done < <(find "$dir" -name '*.exe' -not -path '*/wineprefix/*' -not -path '*/CMakeFiles/*' -not -path '*/_CPack_Packages/*')
[ -e "$dir/tavrel.exe" ] && [ $found = 0 ] && { echo "$dir/tavrel.exe imports nothing readable" >&2; bad=1; }
exit $bad
