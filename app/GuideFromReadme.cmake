# Writes the README's German user guide, from its heading "## Kurzanleitung"
# to the next heading of that level, to OUTPUT: the program shows it on F1,
# and the README stays the one place where it is written.
#   cmake -DREADME=README.md -DOUTPUT=Kurzanleitung.md -P GuideFromReadme.cmake
file(READ "${README}" readme)
set(heading "\n## Kurzanleitung\n")
string(FIND "${readme}" "${heading}" start)
if(start EQUAL -1)
    message(FATAL_ERROR "${README} has no section \"## Kurzanleitung\"")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${readme}" ${start} -1 guide)
string(LENGTH "${heading}" skip)
math(EXPR skip "${skip} - 1")
string(SUBSTRING "${guide}" ${skip} -1 rest)
string(FIND "${rest}" "\n## " end)
if(NOT end EQUAL -1)
    math(EXPR end "${end} + ${skip} + 1")
    string(SUBSTRING "${guide}" 0 ${end} guide)
endif()
file(WRITE "${OUTPUT}.new" "${guide}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
