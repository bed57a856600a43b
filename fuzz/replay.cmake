# Runs every file of a corpus folder once through a fuzz target (no
# fuzzing: libFuzzer executes the files it is given and stops). Fails when
# the folder is empty or missing, or when any file crashes the target.
#   cmake -DFUZZER=path/to/fuzz_NAME -DCORPUS=path/to/corpus/NAME -P replay.cmake
if(NOT FUZZER OR NOT CORPUS)
  message(FATAL_ERROR "replay.cmake needs -DFUZZER=... and -DCORPUS=...")
endif()
file(GLOB inputs LIST_DIRECTORIES false "${CORPUS}/*")
list(LENGTH inputs count)
if(count EQUAL 0)
  message(FATAL_ERROR "no corpus files in ${CORPUS}")
endif()
list(SORT inputs)
execute_process(COMMAND ${FUZZER} ${inputs} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}) on a file of ${CORPUS}")
endif()
message(STATUS "${count} corpus files of ${CORPUS} replayed")
