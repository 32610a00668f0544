# Writes the build tree's copy of a manual page, with the project version in
# place of the token @PROJECT_VERSION@ on its .TH line.
#   cmake -DPAGE=<source page> -DCOPY=<copy> -DVERSION=<version> -P man_page_version.cmake
file(READ "${PAGE}" _text)
string(REGEX MATCH "\n\\.TH [^\n]*@PROJECT_VERSION@" _footer "\n${_text}")
if(NOT _footer)
  message(FATAL_ERROR "${PAGE}: its .TH line lacks the version token @PROJECT_VERSION@")
endif()
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" _text "${_text}")
file(WRITE "${COPY}" "${_text}")
