# Runs the folder include check of src/IncludeRules.cmake over a small tree (tests/data/includerules)
# whose README table its files partly break; the test expects exactly those faults to be named.
cmake_minimum_required(VERSION 3.20)
include(${SOURCE_DIR}/src/IncludeRules.cmake)
orvani_check_include_rules(${SOURCE_DIR}/tests/data/includerules/README.md
                           ${SOURCE_DIR}/tests/data/includerules/src)
