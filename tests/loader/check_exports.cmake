# Fails unless the dynamic symbol table defines exactly the Fwl_ functions:
# the seven of fwlink.h and Fwl_NamePort of fwlink_ports.h.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected Fwl_Close Fwl_Connect Fwl_Convert Fwl_GetDevInfo Fwl_GetProgInfo Fwl_Load Fwl_NamePort
    Fwl_UpdatePage)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
endif()
