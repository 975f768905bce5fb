# Writes a C++ source holding every shell/migrations/NNNN_description.sql as
# one Migration: version NNNN, description from the file name, the script as
# a raw string. Run with -DMIGRATIONS_DIR=... -DOUTPUT=...
file(GLOB migration_files "${MIGRATIONS_DIR}/*.sql")
list(SORT migration_files)

set(delimiter "vtsql")
set(entries "")
foreach(path IN LISTS migration_files)
  get_filename_component(name "${path}" NAME_WE)
  if(NOT name MATCHES "^([0-9]+)_([a-z0-9_]+)$")
    message(FATAL_ERROR "migration file name not NNNN_description.sql: ${path}")
  endif()
  math(EXPR version "${CMAKE_MATCH_1}")
  set(description "${CMAKE_MATCH_2}")
  file(READ "${path}" sql)
  string(FIND "${sql}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} contains the raw-string delimiter")
  endif()
  string(APPEND entries "        {${version}, \"${description}\", R\"${delimiter}(${sql})${delimiter}\"},\n")
endforeach()

file(WRITE "${OUTPUT}" "// Generated from shell/migrations by embed_migrations.cmake; do not edit.
#include \"framework/plugins/sql/offline_migrations.hpp\"

namespace vt {

const std::vector<Migration>& offline_migrations()
{
    static const std::vector<Migration> migrations{
${entries}    };
    return migrations;
}

} // namespace vt
")
