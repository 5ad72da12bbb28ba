# The public header is C and declares exactly what the library exports.
#
#   cmake -DC_COMPILER=cc -DINCLUDE_DIR=dir -DSOURCE=moxutil_header.c -DLIBRARY=libmoxutil.so
#         -DNM=nm -P check_public_header.cmake
#
# 1. The C compiler checks a unit that includes only moxutil.h, as C99 with warnings as errors.
# 2. The functions the header declares with MOXAPI (read from the preprocessed header, so that
#    only declarations C callers see count) are compared with the functions `nm -D` finds
#    defined in the library: each must be in both.

foreach(variable C_COMPILER INCLUDE_DIR SOURCE LIBRARY NM)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${C_COMPILER} -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only
          -I${INCLUDE_DIR} ${SOURCE}
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "moxutil.h does not compile as C99:\n${output}${errors}")
endif()

execute_process(
  COMMAND ${C_COMPILER} -std=c99 -E -P -I${INCLUDE_DIR} ${INCLUDE_DIR}/moxutil.h
  RESULT_VARIABLE status OUTPUT_VARIABLE preprocessed ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot preprocess moxutil.h:\n${errors}")
endif()
# MOXAPI marks every exported declaration; after the preprocessor it is the visibility
# attribute, followed by the return type and the function's name.
string(REGEX MATCHALL "visibility *\\( *\"default\" *\\) *\\) *\\)[^;(]*[ *]+[A-Za-z_][A-Za-z0-9_]* *\\("
       marked "${preprocessed}")
set(declared)
foreach(declaration IN LISTS marked)
  string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*) *\\($" name "${declaration}")
  list(APPEND declared "${CMAKE_MATCH_1}")
endforeach()
list(SORT declared)
list(LENGTH declared declaredCount)
if(declaredCount EQUAL 0)
  message(FATAL_ERROR "no MOXAPI declaration found in moxutil.h")
endif()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                RESULT_VARIABLE status OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm cannot read ${LIBRARY}:\n${errors}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ T [A-Za-z_][A-Za-z0-9_]*" lines "${symbols}")
set(exported)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
  list(APPEND exported "${name}")
endforeach()
list(SORT exported)

set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
set(undeclared ${exported})
list(REMOVE_ITEM undeclared ${declared})
if(missing OR undeclared)
  message(FATAL_ERROR "moxutil.h and the library disagree:\n"
                      "  declared but not exported: ${missing}\n"
                      "  exported but not declared: ${undeclared}")
endif()
message(STATUS "moxutil.h compiles as C and declares the ${declaredCount} exported functions")

# 3. The interface's list (exports.txt): every listed export is in the library and the header,
#    and the library exports nothing the list lacks. Exports marked pending are only named.
if(DEFINED EXPORT_LIST)
  file(STRINGS ${EXPORT_LIST} entries REGEX "^[^#]")
  set(listed)
  set(pending)
  foreach(entry IN LISTS entries)
    string(STRIP "${entry}" entry)
    if(entry MATCHES "^pending +([A-Za-z_][A-Za-z0-9_]*)$")
      list(APPEND pending ${CMAKE_MATCH_1})
    elseif(entry MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      list(APPEND listed ${entry})
    elseif(NOT entry STREQUAL "")
      message(FATAL_ERROR "exports.txt: cannot read the line '${entry}'")
    endif()
  endforeach()
  set(notExported ${listed})
  list(REMOVE_ITEM notExported ${exported})
  set(unlisted ${exported})
  list(REMOVE_ITEM unlisted ${listed} ${pending})
  if(notExported OR unlisted)
    message(FATAL_ERROR "the library and the interface's list (exports.txt) disagree:\n"
                        "  listed but not exported: ${notExported}\n"
                        "  exported but not listed: ${unlisted}")
  endif()
  set(stillPending ${pending})
  list(REMOVE_ITEM stillPending ${exported})
  set(landed ${pending})
  if(stillPending)
    list(REMOVE_ITEM landed ${stillPending})
  endif()
  if(stillPending)
    message(STATUS "not exported yet (pending): ${stillPending}")
  endif()
  if(landed)
    message(STATUS "exported now, still marked pending in exports.txt: ${landed}")
  endif()
endif()
