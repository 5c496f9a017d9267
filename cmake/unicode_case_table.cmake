# Writes the C++ source of the Unicode case tables from the Unicode Character Database.
#   cmake -DUCD_DIR=<folder of UnicodeData.txt> -DOUT=<file.cpp> -P unicode_case_table.cmake
#
# Generated at build time from the files that Debian's unicode-data package keeps up to date,
# rather than from ranges typed by hand. The output is plain C++ data, so every build of the
# program (the Windows cross-build too) compiles the same tables.
#
# Tables (each sorted by code point):
#   lowercase, cased, case_ignorable  ranges of the derived properties of those names
#   word                              ranges of letters, marks and numbers (categories L, M, N)
#   simple_case                       code point, simple upper-case and lower-case mapping
#   special_case                      unconditional one-to-many mappings: lower and upper forms

cmake_minimum_required(VERSION 3.25)

foreach(file UnicodeData.txt DerivedCoreProperties.txt SpecialCasing.txt)
  if(NOT EXISTS "${UCD_DIR}/${file}")
    message(FATAL_ERROR "${UCD_DIR}/${file} is missing: install the Debian package unicode-data")
  endif()
endforeach()

# "0041" -> decimal.
function(hex_value hex out)
  math(EXPR v "0x${hex}")
  set(${out} ${v} PARENT_SCOPE)
endfunction()

# Appends "{0xFIRST, 0xLAST}," rows for a list of "first;last" decimal pairs kept flat.
function(range_rows flat out)
  set(text "")
  set(n 0)
  list(LENGTH flat count)
  set(i 0)
  while(i LESS count)
    list(GET flat ${i} first)
    math(EXPR j "${i} + 1")
    list(GET flat ${j} last)
    math(EXPR first_hex "${first}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR last_hex "${last}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND text "    {${first_hex}, ${last_hex}},\n")
    math(EXPR i "${i} + 2")
    math(EXPR n "${n} + 1")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# --- UnicodeData.txt: word ranges and simple mappings -------------------------------------
file(STRINGS "${UCD_DIR}/UnicodeData.txt" lines)
set(word "")
set(run_first -1)
set(run_last -2)
set(simple "")
set(range_start -1)
foreach(line IN LISTS lines)
  # code;name;category;...;upper(12);lower(13);title(14). Empty fields keep their place.
  string(REPLACE ";" "|" line "${line}")
  if(NOT line MATCHES "^([0-9A-F]+)\\|([^|]*)\\|([A-Za-z]+)\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|([0-9A-F]*)\\|([0-9A-F]*)\\|")
    message(FATAL_ERROR "unexpected line in UnicodeData.txt: ${line}")
  endif()
  set(hex ${CMAKE_MATCH_1})
  set(name "${CMAKE_MATCH_2}")
  set(category ${CMAKE_MATCH_3})
  set(upper "${CMAKE_MATCH_4}")
  set(lower "${CMAKE_MATCH_5}")
  hex_value(${hex} cp)
  # A block given by its two ends ("<..., First>" and "<..., Last>") covers every code point
  # between them.
  set(first ${cp})
  if(name MATCHES ", First>$")
    set(range_start ${cp})
    continue()
  elseif(name MATCHES ", Last>$")
    set(first ${range_start})
  endif()
  if(category MATCHES "^[LMN]")
    math(EXPR next "${run_last} + 1")
    if(first EQUAL next)
      set(run_last ${cp})
    else()
      if(run_first GREATER_EQUAL 0)
        list(APPEND word ${run_first} ${run_last})
      endif()
      set(run_first ${first})
      set(run_last ${cp})
    endif()
  endif()
  if(NOT "${upper}${lower}" STREQUAL "")
    if("${upper}" STREQUAL "")
      set(upper ${hex})
    endif()
    if("${lower}" STREQUAL "")
      set(lower ${hex})
    endif()
    string(APPEND simple "    {0x${hex}, 0x${upper}, 0x${lower}},\n")
  endif()
endforeach()
list(APPEND word ${run_first} ${run_last})
range_rows("${word}" word_rows)

# --- DerivedCoreProperties.txt: case properties -------------------------------------------
file(STRINGS "${UCD_DIR}/DerivedCoreProperties.txt" lines REGEX "^[0-9A-F]+(\\.\\.[0-9A-F]+)? *; (Lowercase|Cased|Case_Ignorable) ")
set(props_lowercase "")
set(props_cased "")
set(props_case_ignorable "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+)(\\.\\.([0-9A-F]+))? *; ([A-Za-z_]+)" _ "${line}")
  hex_value(${CMAKE_MATCH_1} first)
  if(NOT "${CMAKE_MATCH_3}" STREQUAL "")
    hex_value(${CMAKE_MATCH_3} last)
  else()
    set(last ${first})
  endif()
  string(TOLOWER ${CMAKE_MATCH_4} prop)
  list(APPEND props_${prop} ${first} ${last})
endforeach()
range_rows("${props_lowercase}" lowercase_rows)
range_rows("${props_cased}" cased_rows)
range_rows("${props_case_ignorable}" case_ignorable_rows)

# --- SpecialCasing.txt: unconditional one-to-many mappings ---------------------------------
# Lines with a condition (a fifth field before the comment: Final_Sigma, a language) are left to
# the code that knows the context.
file(STRINGS "${UCD_DIR}/SpecialCasing.txt" lines REGEX "^[0-9A-F]")
set(special "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  string(REPLACE ";" "|" line "${line}")
  if(NOT line MATCHES "^([0-9A-F]+)\\| *([0-9A-F ]*)\\| *([0-9A-F ]*)\\| *([0-9A-F ]*)\\|(.*)$")
    message(FATAL_ERROR "unexpected line in SpecialCasing.txt: ${line}")
  endif()
  set(hex ${CMAKE_MATCH_1})
  set(lower "${CMAKE_MATCH_2}")
  set(upper "${CMAKE_MATCH_4}")
  string(STRIP "${CMAKE_MATCH_5}" condition)
  if(NOT condition STREQUAL "")
    continue()
  endif()
  foreach(form lower upper)
    string(STRIP "${${form}}" ${form})
    string(REPLACE " " ";" parts "${${form}}")
    list(LENGTH parts count)
    if(count GREATER 3)
      message(FATAL_ERROR "a mapping of more than three code points in SpecialCasing.txt: ${line}")
    endif()
    set(items "")
    foreach(p IN LISTS parts)
      list(APPEND items "0x${p}")
    endforeach()
    while(count LESS 3)
      list(APPEND items "0")
      math(EXPR count "${count} + 1")
    endwhile()
    list(JOIN items ", " ${form}_row)
  endforeach()
  # Zero-padded so that a plain text sort orders the rows by code point.
  string(LENGTH ${hex} len)
  set(key ${hex})
  while(len LESS 6)
    set(key "0${key}")
    math(EXPR len "${len} + 1")
  endwhile()
  list(APPEND special "${key}|    {0x${hex}, {${lower_row}}, {${upper_row}}},")
endforeach()
list(SORT special)
set(special_rows "")
foreach(row IN LISTS special)
  string(REGEX REPLACE "^[0-9A-F]+\\|" "" row "${row}")
  string(APPEND special_rows "${row}\n")
endforeach()

file(READ "${UCD_DIR}/ReadMe.txt" readme LIMIT 4096)
set(version "unknown")
if(readme MATCHES "Version ([0-9]+\\.[0-9]+\\.[0-9]+)")
  set(version ${CMAKE_MATCH_1})
elseif(EXISTS "${UCD_DIR}/DerivedAge.txt")
  file(STRINGS "${UCD_DIR}/DerivedAge.txt" age LIMIT_COUNT 1)
  if(age MATCHES "-([0-9]+\\.[0-9]+\\.[0-9]+)\\.txt")
    set(version ${CMAKE_MATCH_1})
  endif()
endif()

file(WRITE "${OUT}.tmp" "// Generated by cmake/unicode_case_table.cmake from the Unicode Character Database ${version}.
// Do not edit: change the generator or the data.
#include \"adif/unicode_case.hpp\"

namespace quiravel::unicode_data {

const CodeRange lowercase[] = {
${lowercase_rows}};
const std::size_t lowercase_count = sizeof lowercase / sizeof lowercase[0];

const CodeRange cased[] = {
${cased_rows}};
const std::size_t cased_count = sizeof cased / sizeof cased[0];

const CodeRange case_ignorable[] = {
${case_ignorable_rows}};
const std::size_t case_ignorable_count = sizeof case_ignorable / sizeof case_ignorable[0];

const CodeRange word[] = {
${word_rows}};
const std::size_t word_count = sizeof word / sizeof word[0];

const SimpleCase simple_case[] = {
${simple}};
const std::size_t simple_case_count = sizeof simple_case / sizeof simple_case[0];

const SpecialCase special_case[] = {
${special_rows}};
const std::size_t special_case_count = sizeof special_case / sizeof special_case[0];

const char version[] = \"${version}\";

}  // namespace quiravel::unicode_data
")
file(RENAME "${OUT}.tmp" "${OUT}")
