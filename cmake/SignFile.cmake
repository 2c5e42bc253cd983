# sign_file(<in> <out> <url>): copies a program or an installer, signed with osslsigncode
# (SHA-256, the program's name, the URL when one is given) when the environment names a
# certificate: TAVREL_SIGN_PKCS12 (a .pfx or .p12 file) and TAVREL_SIGN_PASSWORD_FILE (its
# password, read by osslsigncode from the file: never on a command line or in a log). Without
# them the copy is unsigned and as reproducible as its source. Half a setting is an error.
function(sign_file in out url)
  set(pkcs12 "$ENV{TAVREL_SIGN_PKCS12}")
  set(password "$ENV{TAVREL_SIGN_PASSWORD_FILE}")
  if(NOT pkcs12 AND NOT password)
    file(COPY_FILE ${in} ${out}.part)
    file(RENAME ${out}.part ${out})
    return()
  endif()
  if(NOT pkcs12 OR NOT password)
    message(FATAL_ERROR "signing needs both TAVREL_SIGN_PKCS12 and TAVREL_SIGN_PASSWORD_FILE")
  endif()
  foreach(setting pkcs12 password)
    if(NOT EXISTS "${${setting}}")
      message(FATAL_ERROR "no such file for signing: ${${setting}}")
    endif()
  endforeach()
  find_program(OSSLSIGNCODE osslsigncode)
  if(NOT OSSLSIGNCODE)
    message(FATAL_ERROR "signing needs osslsigncode")
  endif()
  set(info)
  if(url)
    set(info -i ${url})
  endif()
  file(REMOVE ${out}.part)
  execute_process(COMMAND ${OSSLSIGNCODE} sign -pkcs12 ${pkcs12} -readpass ${password} -h sha256 -n Tavrel ${info}
                          -in ${in} -out ${out}.part
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(REMOVE ${out}.part)
    message(FATAL_ERROR "osslsigncode could not sign ${in}:\n${output}")
  endif()
  file(RENAME ${out}.part ${out})
endfunction()
