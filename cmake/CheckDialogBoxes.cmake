# cmake -DROOT=<source dir> -DLAYERS=<rank;rank;...> -P CheckDialogBoxes.cmake
# Fails when the program's code shows one of Qt's ready-made dialog boxes itself (QMessageBox, QInputDialog,
# QFileDialog, QColorDialog or QFontDialog through their static functions) anywhere but in the window services
# (widgets/windowservices): every question, notice, text, file, colour and font the program asks goes through
# them, so that it has its owner, the notice log sees it and a test's answerer can answer it. The folders are
# those of LAYERS but the tests and the benchmarks, which answer such boxes.
set(_boxes "Q(MessageBox|InputDialog|FileDialog|ColorDialog|FontDialog)::(information|warning|critical|question|about|aboutQt|get[A-Za-z]*) *\\(")
include(${CMAKE_CURRENT_LIST_DIR}/SourceLines.cmake)
quilmar_source_lines(_calls ROOT ${ROOT} LAYERS "${LAYERS}" REGEX "${_boxes}" EXCEPT "^widgets/windowservices\\.(h|cpp)$")
set(_faults 0)
foreach(_call ${_calls})
  message(SEND_ERROR "a Qt dialog box shown outside the window services: ${_call}")
  math(EXPR _faults "${_faults} + 1")
endforeach()
if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} Qt dialog boxes shown outside widgets/windowservices")
endif()
