# cmake -DEXE=<tavrel.exe> -DGUIDE=<guide source> -DMINGW_COPYRIGHT=<file> -DGCC_COPYRIGHT=<file>
#       -DOUT=<folder> [-DSIGN_URL=<url>] -P PackageFiles.cmake
# Copies the program into the package folder, signed (cmake/SignFile.cmake) when the
# environment names a certificate: TAVREL_SIGN_PKCS12 and TAVREL_SIGN_PASSWORD_FILE. Writes the guide and THIRD-PARTY-NOTICES.txt as Windows' Notepad reads them everywhere (UTF-8
# with a byte-order mark, CR LF line ends) and SHA256SUMS over the package's other files, in
# sha256sum's format. The notices are taken from the toolchain's own copyright files, so they
# follow the toolchain that linked the program.
string(ASCII 239 187 191 bom)
function(write_for_notepad path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${bom}${text}")
endfunction()

file(MAKE_DIRECTORY ${OUT})
include(${CMAKE_CURRENT_LIST_DIR}/SignFile.cmake)
sign_file(${EXE} ${OUT}/tavrel.exe "${SIGN_URL}")
file(READ ${GUIDE} guide)
write_for_notepad(${OUT}/README-ja-en.txt "${guide}")

foreach(source MINGW_COPYRIGHT GCC_COPYRIGHT)
  if(NOT EXISTS "${${source}}")
    message(FATAL_ERROR "no copyright file '${${source}}' for the notices; set TAVREL_${source} to the "
                        "toolchain package's copyright file")
  endif()
endforeach()
file(READ ${MINGW_COPYRIGHT} mingw)
# The GCC copyright file covers the whole compiler; the static runtime (libgcc, libstdc++) needs
# only its exception.
file(READ ${GCC_COPYRIGHT} gcc)
string(FIND "${gcc}" "GCC RUNTIME LIBRARY EXCEPTION" begin)
string(FIND "${gcc}" "requirements of the license of GCC." end)
if(begin LESS 0 OR end LESS begin)
  message(FATAL_ERROR "${GCC_COPYRIGHT} does not hold the GCC Runtime Library Exception")
endif()
math(EXPR length "${end} - ${begin} + 35")
string(SUBSTRING "${gcc}" ${begin} ${length} exception)

set(rule "================================================================================")
write_for_notepad(${OUT}/THIRD-PARTY-NOTICES.txt "Third-party notices for tavrel.exe
${rule}

tavrel.exe is one program linked statically with parts of the toolchain that built it: the
MinGW-w64 runtime and its winpthreads library, and the GCC runtime libraries (libgcc and
libstdc++). Their licences ask that copies in binary form carry the notices below.


1. MinGW-w64 runtime and winpthreads
${rule}

The copyright and licence statement of the MinGW-w64 package that built this program, as
that package ships it (the runtime's parts are under \"Files: *\", \"mingw-w64-crt/*\" and
\"mingw-w64-libraries/winpthreads/*\"):

${mingw}

2. GCC runtime libraries (libgcc, libstdc++)
${rule}

libgcc and libstdc++ are licensed under the GNU General Public License, version 3, with the
GCC Runtime Library Exception, version 3.1, which permits their use in this program on the
program's own terms. The exception, as the GCC package that built this program ships it:

${exception}
")

set(sums "")
foreach(file ${OUT}/README-ja-en.txt ${OUT}/THIRD-PARTY-NOTICES.txt ${OUT}/tavrel.exe)
  file(SHA256 ${file} hash)
  get_filename_component(name ${file} NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${OUT}/SHA256SUMS "${sums}")
