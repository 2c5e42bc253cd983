# cmake -DEXE=<tavrel.exe> -DGUIDE=<guide source> -DOUT=<folder> -P PackageFiles.cmake
# Writes the guide as Windows' Notepad reads it everywhere (UTF-8 with a byte-order mark, CR LF
# line ends) and SHA256SUMS over the package's other files, in sha256sum's format.
file(READ ${GUIDE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/README-ja-en.txt "${bom}${text}")

set(sums "")
foreach(file ${OUT}/README-ja-en.txt ${EXE})
  file(SHA256 ${file} hash)
  get_filename_component(name ${file} NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${OUT}/SHA256SUMS "${sums}")
