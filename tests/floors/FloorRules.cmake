# What each floor's compiler may see of src/: its own folder and the folders of the floors below
# it. The floors are made in src/CMakeLists.txt; this table states the order again, so that a
# floor made with a wider view than this fails the floors_see_only_below_* tests.
set(TT_SRC_FOLDERS base server spreadsheet shell reference pickers lesson views board publish windows ui)
set(TT_FLOOR_RULE_base        base)
set(TT_FLOOR_RULE_server      base server)
set(TT_FLOOR_RULE_spreadsheet spreadsheet)
set(TT_FLOOR_RULE_shell       base server shell)
set(TT_FLOOR_RULE_reference   base server shell reference)
set(TT_FLOOR_RULE_pickers     base server shell pickers)
set(TT_FLOOR_RULE_lesson      base server shell pickers reference lesson)
set(TT_FLOOR_RULE_views       base server shell pickers reference spreadsheet views)
set(TT_FLOOR_RULE_board       base server shell pickers reference spreadsheet lesson views board)
set(TT_FLOOR_RULE_publish     base server shell pickers reference spreadsheet views publish)
set(TT_FLOOR_RULE_windows     base server shell pickers reference spreadsheet lesson views board publish windows)

# One test per floor: a file that asks, for one header of every folder, whether the floor's real
# include path (the target's INCLUDE_DIRECTORIES) finds it, and stops with an error where the
# answer is not the rule's. Only the preprocessor runs, so the test costs next to nothing.
foreach(floor base server spreadsheet shell reference pickers lesson views board publish windows)
  set(check "// Made by tests/floors/FloorRules.cmake for the floor ${floor}.\n")
  foreach(folder IN LISTS TT_SRC_FOLDERS)
    file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    list(SORT headers)
    list(GET headers 0 header)
    if(folder IN_LIST TT_FLOOR_RULE_${floor})
      string(APPEND check "#if !__has_include(\"${header}\")\n#error the ${floor} floor does not see ${folder}/\n#endif\n")
    else()
      string(APPEND check "#if __has_include(\"${header}\")\n#error the ${floor} floor sees ${folder}/, which is not below it\n#endif\n")
    endif()
  endforeach()
  string(APPEND check "int floorChecked();\n")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/floors/${floor}.cpp "${check}")
  add_test(NAME floors_see_only_below_${floor}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
      "-I$<JOIN:$<TARGET_PROPERTY:timetable_${floor},INCLUDE_DIRECTORIES>,;-I>"
      ${CMAKE_CURRENT_BINARY_DIR}/floors/${floor}.cpp
    COMMAND_EXPAND_LISTS)
endforeach()
