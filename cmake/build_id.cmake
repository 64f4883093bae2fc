# Writes OUTPUT, a header defining TAVIK_BUILD_ID: the commit of the source
# tree SOURCE_DIR (with "-dirty" when tracked files differ from it), or the
# build date when the sources are not a git checkout. The file is replaced
# only when its text changes, so an unchanged tree rebuilds nothing.
# SOURCE_DATE_EPOCH, when set, fixes the date.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE commit RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(status EQUAL 0 AND NOT commit STREQUAL "")
  execute_process(
    COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(identity "commit ${commit}")
  if(NOT changes STREQUAL "")
    string(APPEND identity "-dirty")
  endif()
else()
  string(TIMESTAMP date "%Y-%m-%d" UTC)
  set(identity "built ${date}")
endif()
set(text "// Written by cmake/build_id.cmake.\n#define TAVIK_BUILD_ID \"${identity}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
