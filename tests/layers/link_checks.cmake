# The layers as a build fact. A static library is never linked on its own,
# so a call into a layer it may not use (through a forward declaration, which
# tests/layers/check_layers.py cannot see) would resolve in the program's
# final link. Here every layer library is linked whole into an executable
# of its own beside the layers it may use and nothing else: such a call is
# then an undefined reference, and the build fails. The executables are
# never run.
set(ODOVANT_LINK_CHECK_MAIN ${CMAKE_BINARY_DIR}/generated/link_check_main.cpp)
file(WRITE ${ODOVANT_LINK_CHECK_MAIN} "int main() { return 0; }\n")

# odovant_link_check(NAME LIBRARY): NAME links LIBRARY whole and, as usual,
# what LIBRARY is linked to.
function(odovant_link_check name library)
  add_executable(${name} ${ODOVANT_LINK_CHECK_MAIN})
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  # An unused section is still checked for what it calls.
  target_link_options(${name} PRIVATE -Wl,--no-gc-sections)
endfunction()

foreach(layer IN LISTS ODOVANT_LAYERS)
  odovant_link_check(odovant_link_check_${layer} odovant_${layer})
endforeach()

# The layer table as the build links it, for check_layers.py to compare with
# its own.
set(ODOVANT_LINK_TABLE ${CMAKE_BINARY_DIR}/generated/layer_table.txt)
set(link_table "")
foreach(layer IN LISTS ODOVANT_LAYERS)
  list(JOIN ODOVANT_USES_${layer} " " uses)
  string(APPEND link_table "${layer}: ${uses}\n")
endforeach()
file(WRITE ${ODOVANT_LINK_TABLE} "${link_table}")

# The check of the check: two planted faults that must fail to link, each a
# library of its layer's uses and one wrong call, built only by the tests
# below (`cmake --build` of a target outside the default build).
set(ODOVANT_PLANTED ${CMAKE_SOURCE_DIR}/tests/layers/planted)
add_library(odovant_planted_data_calls_console STATIC EXCLUDE_FROM_ALL
  ${ODOVANT_PLANTED}/data_calls_console.cpp)
target_link_libraries(odovant_planted_data_calls_console PUBLIC odovant_data)
add_library(odovant_planted_screen_calls_screen STATIC EXCLUDE_FROM_ALL
  ${ODOVANT_PLANTED}/log_calls_analysis.cpp)
target_link_libraries(odovant_planted_screen_calls_screen PUBLIC odovant_log)
foreach(fault data_calls_console screen_calls_screen)
  odovant_link_check(odovant_link_check_planted_${fault} odovant_planted_${fault})
  set_target_properties(odovant_link_check_planted_${fault} PROPERTIES EXCLUDE_FROM_ALL ON)
endforeach()

add_test(NAME layers.link_refuses_data_calling_console
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
          --target odovant_link_check_planted_data_calls_console)
set_tests_properties(layers.link_refuses_data_calling_console PROPERTIES
  PASS_REGULAR_EXPRESSION "undefined reference to `odovant::ParseInteger\\(")
add_test(NAME layers.link_refuses_screen_calling_screen
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
          --target odovant_link_check_planted_screen_calls_screen)
set_tests_properties(layers.link_refuses_screen_calling_screen PROPERTIES
  PASS_REGULAR_EXPRESSION "undefined reference to `odovant::RunCostAnalysis\\(")
# Two builds in one tree at once could trip over each other.
set_tests_properties(layers.link_refuses_data_calling_console layers.link_refuses_screen_calling_screen
  PROPERTIES RESOURCE_LOCK odovant_build_tree)
