# cmake -DROOT=<source dir> -DLAYERS=<rank;rank;...> -P CheckAccents.cmake
# Fails when a text of the program writes an Italian accented word with an apostrophe ("ne'", "piu'", "e'"
# for "né", "più", "è"): the texts are Windows-1252 and carry the accented letter itself (as "\xe9" and the
# like in an ASCII source). Only string literals are looked at, in the folders of LAYERS but the tests and the
# benchmarks.
set(_words "\"[^\"]*[^A-Za-z'](ne|e|piu|puo|perche|poiche|gia|cosi|pero|citta|sara|verra|potra|cioe)' [^\"]*\"")
set(_faults 0)
string(REPLACE "|" ";" _folders "${LAYERS}")
list(REMOVE_ITEM _folders tests bench)
foreach(_folder ${_folders})
  file(GLOB_RECURSE _files RELATIVE ${ROOT} ${ROOT}/${_folder}/*.h ${ROOT}/${_folder}/*.cpp)
  foreach(_rel ${_files})
    file(STRINGS ${ROOT}/${_rel} _texts REGEX "${_words}")
    foreach(_line ${_texts})
      string(STRIP "${_line}" _line)
      message(SEND_ERROR "${_rel}: an accent written as an apostrophe: ${_line}")
      math(EXPR _faults "${_faults} + 1")
    endforeach()
  endforeach()
endforeach()
if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} texts write an accent as an apostrophe")
endif()
