# Writes the build tree's copy of a manual page, with the project version
# after the package name in the footer of its .TH line: the source page
# names only the package ("terrain-tools"), which reads well as it stands,
# and the installed page tells which release it documents.
#   cmake -DPAGE=<source page> -DCOPY=<copy> -DPACKAGE=<package name>
#         -DVERSION=<version> -P man_page_version.cmake
file(READ "${PAGE}" _text)
set(_footer "\"${PACKAGE}\"")
string(REGEX MATCH "\n\\.TH [^\n]*" _th "\n${_text}")
string(FIND "${_th}" " ${_footer} " _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "${PAGE}: its .TH line lacks the footer ${_footer}")
endif()
string(REPLACE " ${_footer} " " \"${PACKAGE} ${VERSION}\" " _versioned "${_th}")
string(REPLACE "${_th}" "${_versioned}" _text "\n${_text}")
string(SUBSTRING "${_text}" 1 -1 _text)
file(WRITE "${COPY}" "${_text}")
