# Run by ctest as test_part_symbols:
#   cmake -DPROGRAM=<quillane-app> -DPARTS=<part.so>,<part.so> -P check-part-symbols.cmake
# A part loaded on first use takes Quillane's own code from the program that loads it. Fails when a
# part needs some of it that the program does not export: on every machine that part would fail to
# load and its feature would read as unavailable.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND nm -D --defined-only ${PROGRAM} OUTPUT_VARIABLE _defined RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^ \n]*8quillane[^ \n]*" _exported "${_defined}")

string(REPLACE "," ";" _parts "${PARTS}")
set(_missing 0)
foreach(part IN LISTS _parts)
  execute_process(COMMAND nm -D --undefined-only ${part} OUTPUT_VARIABLE _undefined RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "nm could not read ${part}")
  endif()
  string(REGEX MATCHALL "[^ \n]*8quillane[^ \n]*" _needed "${_undefined}")
  foreach(symbol IN LISTS _needed)
    if(NOT symbol IN_LIST _exported)
      message(NOTICE "${part} needs ${symbol}, which ${PROGRAM} does not export")
      math(EXPR _missing "${_missing} + 1")
    endif()
  endforeach()
endforeach()
if(_missing GREATER 0)
  message(FATAL_ERROR "${_missing} symbol(s) the parts need are missing from the program")
endif()
message(NOTICE "The program exports everything the parts take from it")
