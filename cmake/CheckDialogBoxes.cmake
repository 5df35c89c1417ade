# cmake -DROOT=<source dir> -DLAYERS=<rank;rank;...> -P CheckDialogBoxes.cmake
# Fails when the program's code shows one of Qt's ready-made dialog boxes itself (QMessageBox, QInputDialog,
# QFileDialog, QColorDialog or QFontDialog through their static functions) anywhere but in the window services
# (widgets/windowservices): every question, notice, text, file, colour and font the program asks goes through
# them, so that it has its owner, the notice log sees it and a test's answerer can answer it. The folders are
# those of LAYERS but the tests and the benchmarks, which answer such boxes.
set(_boxes "Q(MessageBox|InputDialog|FileDialog|ColorDialog|FontDialog)::(information|warning|critical|question|about|aboutQt|get[A-Za-z]*) *\\(")
set(_faults 0)
string(REPLACE "|" ";" _folders "${LAYERS}")
list(REMOVE_ITEM _folders tests bench)
foreach(_folder ${_folders})
  file(GLOB_RECURSE _files RELATIVE ${ROOT} ${ROOT}/${_folder}/*.h ${ROOT}/${_folder}/*.cpp)
  foreach(_rel ${_files})
    if(_rel MATCHES "^widgets/windowservices\\.(h|cpp)$")
      continue()
    endif()
    file(STRINGS ${ROOT}/${_rel} _calls REGEX "${_boxes}")
    foreach(_line ${_calls})
      string(STRIP "${_line}" _line)
      message(SEND_ERROR "${_rel} shows a Qt dialog box outside the window services: ${_line}")
      math(EXPR _faults "${_faults} + 1")
    endforeach()
  endforeach()
endforeach()
if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} Qt dialog boxes shown outside widgets/windowservices")
endif()
