# cmake -DROOT=<source dir> -DLAYERS=<rank;rank;...> -P CheckAccents.cmake
# Fails when a text of the program writes an Italian accented word with an apostrophe ("ne'", "piu'", "e'"
# for "né", "più", "è"): the texts are Windows-1252 and carry the accented letter itself (as "\xe9" and the
# like in an ASCII source). Only string literals are looked at, in the folders of LAYERS but the tests and the
# benchmarks.
set(_words "\"[^\"]*[^A-Za-z'](ne|e|piu|puo|perche|poiche|gia|cosi|pero|citta|sara|verra|potra|cioe)' [^\"]*\"")
include(${CMAKE_CURRENT_LIST_DIR}/SourceLines.cmake)
quilmar_source_lines(_texts ROOT ${ROOT} LAYERS "${LAYERS}" REGEX "${_words}")
set(_faults 0)
foreach(_text ${_texts})
  message(SEND_ERROR "an accent written as an apostrophe: ${_text}")
  math(EXPR _faults "${_faults} + 1")
endforeach()
if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} texts write an accent as an apostrophe")
endif()
