# The restorer's and QVCHECK's passes as fuzz targets: records applied to
# (or compared with) the demo network in a temporary folder, reset between
# inputs, with a fault each input may arm (pass_fuzz_world.h).

add_library(quorvel_pass_fuzz_world STATIC pass_fuzz_world.cpp)
target_include_directories(quorvel_pass_fuzz_world PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quorvel_pass_fuzz_world PUBLIC quorvel_nwsim quorvel_emulator_admin
                      quorvel_netware quorvel_common)

quorvel_fuzz_target(restore_trustees
  SOURCES restore_trustees.cpp restore_fuzz_run.cpp
  LIBRARIES quorvel_restorer quorvel_pass_fuzz_world)
quorvel_fuzz_target(restore_owner_irm
  SOURCES restore_owner_irm.cpp restore_fuzz_run.cpp
  LIBRARIES quorvel_restorer quorvel_pass_fuzz_world)
quorvel_fuzz_target(check_records
  SOURCES check_records.cpp
  LIBRARIES quorvel_checker quorvel_pass_fuzz_world)
