# Run by ctest:
#   cmake -DPROGRAM=<program> -DABSENT=<library>,<library> -P check-program-libraries.cmake
#   cmake -DPROGRAM=<program> -DONLY=<library>,<library> -P check-program-libraries.cmake
# ABSENT: fails when the program links one of the libraries that only a part loaded on first use
# should bring: it would be mapped at every start again. A call from the program's own code, or a
# part's source compiled in one batch with code the program uses, is enough to bring one back.
# ONLY: fails when the program links any library beyond these (the launcher, which must hand a link
# over before Qt or any GUI library is loaded).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" _needed "${_dynamic}")

if(DEFINED ONLY)
  if(NOT _needed)
    message(FATAL_ERROR "readelf found no linked library in ${PROGRAM}")
  endif()
  string(REPLACE "," ";" _only "${ONLY}")
  set(_beyond 0)
  foreach(entry IN LISTS _needed)
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" _library "${entry}")
    set(_allowed FALSE)
    foreach(library IN LISTS _only)
      if(_library MATCHES "^${library}\\.so")
        set(_allowed TRUE)
      endif()
    endforeach()
    if(NOT _allowed)
      message(NOTICE "${PROGRAM} links ${_library}")
      math(EXPR _beyond "${_beyond} + 1")
    endif()
  endforeach()
  if(_beyond GREATER 0)
    message(FATAL_ERROR "The program links ${_beyond} librar(ies) beyond ${ONLY}")
  endif()
  message(NOTICE "${PROGRAM} links only from ${ONLY}")
  return()
endif()

string(REPLACE "," ";" _absent "${ABSENT}")
set(_linked 0)
foreach(library IN LISTS _absent)
  foreach(entry IN LISTS _needed)
    if(entry MATCHES "\\[${library}\\.so")
      message(NOTICE "${PROGRAM} links ${library}, which only a part loaded on first use should")
      math(EXPR _linked "${_linked} + 1")
    endif()
  endforeach()
endforeach()
if(_linked GREATER 0)
  message(FATAL_ERROR "The program links ${_linked} of the libraries only the parts should")
endif()
message(NOTICE "${PROGRAM} links none of ${ABSENT}")
