# Turns every <shop>-<kind>.js of SCRIPT_DIR into an entry of a table compiled into the
# program, keyed by the shop's key and the script's kind (product, qrcode, comments), so the
# extraction scripts travel inside the executable and nothing is read at run time. Each
# entry's text is prelude.js, then <shop>-shared.js when the shop has one, then the script
# itself: what the program runs in the page, as one evaluation, and what the tests run.
file(GLOB scripts ${SCRIPT_DIR}/*.js)
list(SORT scripts)
file(READ ${SCRIPT_DIR}/prelude.js prelude_hex HEX)
set(arrays "")
set(entries "")
set(used_shops "")
set(count 0)
foreach(path IN LISTS scripts)
  get_filename_component(name ${path} NAME)
  if(name STREQUAL "prelude.js" OR name MATCHES "^[a-z0-9]+-shared\\.js$")
    continue()
  endif()
  if(NOT name MATCHES "^([a-z0-9]+)-(product|qrcode|comments)\\.js$")
    message(FATAL_ERROR "${name}: extraction scripts are named <shop>-<kind>.js, the kind "
                        "product, qrcode or comments (and <shop>-shared.js for what they share)")
  endif()
  set(shop ${CMAKE_MATCH_1})
  set(kind_name ${CMAKE_MATCH_2})
  if(kind_name STREQUAL "product")
    set(kind "ScriptKind::Product")
  elseif(kind_name STREQUAL "qrcode")
    set(kind "ScriptKind::QrCode")
  else()
    set(kind "ScriptKind::Comments")
  endif()
  list(APPEND used_shops ${shop})
  set(hex "${prelude_hex}")
  if(EXISTS ${SCRIPT_DIR}/${shop}-shared.js)
    file(READ ${SCRIPT_DIR}/${shop}-shared.js shared_hex HEX)
    string(APPEND hex "${shared_hex}")
  endif()
  file(READ ${path} script_hex HEX)
  string(APPEND hex "${script_hex}")
  # Every byte as a hexadecimal escape of a string literal: any byte, UTF-8 text included.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
  string(APPEND arrays "// ${name}\nconst char kScript${count}[] = \"${bytes}\";\n")
  string(APPEND entries
    "    {\"${shop}\", ${kind}, \"${name}\", std::string_view(kScript${count}, sizeof(kScript${count}) - 1)},\n")
  math(EXPR count "${count} + 1")
endforeach()
# A shared file of a shop that has no script would silently go unused.
foreach(path IN LISTS scripts)
  get_filename_component(name ${path} NAME)
  if(name MATCHES "^([a-z0-9]+)-shared\\.js$")
    set(shop ${CMAKE_MATCH_1})
    list(FIND used_shops ${shop} used)
    if(used EQUAL -1)
      message(FATAL_ERROR "${name}: no script of the shop ${shop} uses it")
    endif()
  endif()
endforeach()
file(WRITE ${OUT}.tmp "// Generated from capture/shops/scripts/*.js at build time. Do not edit.
#include \"capture/shops/EmbeddedScripts.h\"

namespace trawlbox {
namespace {
${arrays}
const EmbeddedScript kScripts[] = {
${entries}};
}  // namespace

std::span<const EmbeddedScript> EmbeddedScripts() { return kScripts; }
}  // namespace trawlbox
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
