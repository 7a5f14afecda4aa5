# Runs a fuzz target once over every file of its corpus folder: -DFUZZER=<binary>
# -DCORPUS=<folder>. Fails when the folder holds no file or the target reports a fault.
file(GLOB inputs LIST_DIRECTORIES false "${CORPUS}/*")
if(NOT inputs)
  message(FATAL_ERROR "no corpus files in ${CORPUS}")
endif()
list(LENGTH inputs count)
execute_process(COMMAND ${FUZZER} ${inputs} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed on its corpus (${status})")
endif()
message(STATUS "${count} corpus files replayed")
