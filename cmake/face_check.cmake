# Run by CTest (tests/CMakeLists.txt): compiles one-line sources with the
# include folders a program's code is compiled with, and fails unless every
# header of the emulator and of its admin face stays out of reach ("not
# found" by the compiler) while the client face's headers compile.
#
#   cmake -DCOMPILER=... -DINCLUDES=dir;dir -DFORBIDDEN=h;h -DALLOWED=h;h
#         -DWORK=folder -P face_check.cmake
file(MAKE_DIRECTORY "${WORK}")
set(flags -std=c++20 -fsyntax-only)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags "-I${dir}")
endforeach()

set(control "${WORK}/allowed.cpp")
set(text "")
foreach(header IN LISTS ALLOWED)
  string(APPEND text "#include \"${header}\"\n")
endforeach()
file(WRITE "${control}" "${text}int main() { return 0; }\n")
execute_process(COMMAND ${COMPILER} ${flags} "${control}" RESULT_VARIABLE code
                ERROR_VARIABLE output OUTPUT_VARIABLE output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the client face does not compile for a program (${ALLOWED}):\n${output}")
endif()

set(reachable "")
foreach(header IN LISTS FORBIDDEN)
  set(source "${WORK}/forbidden.cpp")
  file(WRITE "${source}" "#include \"${header}\"\nint main() { return 0; }\n")
  execute_process(COMMAND ${COMPILER} ${flags} "${source}" RESULT_VARIABLE code
                  ERROR_VARIABLE output OUTPUT_VARIABLE output)
  # Refused for the right reason: the header itself is not found (GCC says
  # "H: No such file or directory", Clang "'H' file not found").
  string(FIND "${output}" "${header}: No such file" gcc_said)
  string(FIND "${output}" "'${header}' file not found" clang_said)
  if(code EQUAL 0 OR (gcc_said EQUAL -1 AND clang_said EQUAL -1))
    list(APPEND reachable "${header}")
  endif()
endforeach()
if(reachable)
  message(FATAL_ERROR "a program's code can include: ${reachable}")
endif()
list(LENGTH FORBIDDEN count)
message(STATUS "${count} emulator and admin headers out of reach; the client face compiles")
