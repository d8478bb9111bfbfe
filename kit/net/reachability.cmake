# Reachability monitor: included by kit/net/CMakeLists.txt.
target_sources(kit_net PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reachability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_state_gio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted_network_state.cpp
)
target_link_libraries(kit_net PRIVATE PkgConfig::GLIB)

kelva_test(kit_reachability_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/reachability_test.cpp
  LIBS kit_net)
