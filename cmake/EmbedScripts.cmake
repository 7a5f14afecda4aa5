# Turns every <id>.js of SCRIPT_DIR into an entry of a table compiled into the program,
# so the extraction scripts travel inside the executable and nothing is read at run time.
file(GLOB scripts ${SCRIPT_DIR}/*.js)
list(SORT scripts)
set(arrays "")
set(entries "")
foreach(path IN LISTS scripts)
  get_filename_component(id ${path} NAME_WE)
  if(NOT id MATCHES "^[0-9]+$")
    continue()
  endif()
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const char kScript${id}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {${id}, std::string_view(kScript${id}, sizeof(kScript${id}) - 1)},\n")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from capture/scripts/*.js at build time. Do not edit.
#include \"capture/EmbeddedScripts.h\"

namespace trawlbox {
namespace {
${arrays}
const EmbeddedScript kScripts[] = {
${entries}    {0, std::string_view()},
};
}  // namespace

std::string_view FindEmbeddedScript(int id) {
  for (const EmbeddedScript& script : kScripts) {
    if (script.id == id && script.id != 0) return script.text;
  }
  return {};
}
}  // namespace trawlbox
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
