# Build-time settings every target picks up without asking: debug information
# on demand, the fastest linker the machine has, and on request one set of
# precompiled system headers per kind of target (off: with GCC a header of Qt's
# is 120-200 MB, and loading it in every source costs about what it saves in
# parsing; it may pay with another compiler). The top-level CMakeLists includes this
# file before its subdirectories and calls kelvora_finish_targets() after the
# last of them, so targets added later get the same without a list to keep.

option(KELVORA_DEBUG_INFO "Compile with debug information" ON)
option(KELVORA_PCH "Precompile the Qt, standard and test-framework headers" OFF)

if(NOT KELVORA_DEBUG_INFO)
  # Comes after the build type's -g on every command line.
  add_compile_options(-g0)
endif()

# mold, else lld: both link the test programs several times faster than the
# default linker, which is what an incremental rebuild of one file waits for.
set(KELVORA_LINKER "auto" CACHE STRING "Linker for -fuse-ld (auto: mold, else lld, else the default)")
if(KELVORA_LINKER STREQUAL "auto")
  include(CheckLinkerFlag)
  foreach(ld mold lld)
    check_linker_flag(CXX -fuse-ld=${ld} KELVORA_HAS_LD_${ld})
    if(KELVORA_HAS_LD_${ld})
      add_link_options(-fuse-ld=${ld})
      break()
    endif()
  endforeach()
elseif(KELVORA_LINKER)
  add_link_options(-fuse-ld=${KELVORA_LINKER})
endif()

if(KELVORA_PCH)
  # A precompiled header the compiler cannot take would silently cost its
  # whole saving: say so.
  add_compile_options(-Winvalid-pch)
endif()


# The headers each kind of target shares. Only system headers: a change to the
# project's own headers never rebuilds a precompiled header.
set(KELVORA_PCH_ENGINE_HEADERS
  <algorithm> <array> <cmath> <functional> <limits> <map> <memory> <optional>
  <span> <stdexcept> <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QElapsedTimer>
  <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QRegularExpression>
  <QSet> <QString> <QStringList> <QTimer> <QVariant>
  <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(KELVORA_PCH_WIDGETS_HEADERS ${KELVORA_PCH_ENGINE_HEADERS}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout>
  <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMenuBar>
  <QPushButton> <QTableView> <QTableWidget> <QVBoxLayout> <QWidget>)
set(KELVORA_PCH_TESTS_HEADERS ${KELVORA_PCH_WIDGETS_HEADERS} <QTemporaryDir> <gtest/gtest.h>)

# The Qt modules (and test framework) a kind of target must link for its
# precompiled header to fit: each kind's header needs them all.
set(KELVORA_PCH_ENGINE_NEEDS Qt6::Core Qt6::Sql)
set(KELVORA_PCH_WIDGETS_NEEDS Qt6::Widgets Qt6::Sql)
set(KELVORA_PCH_TESTS_NEEDS Qt6::Widgets Qt6::Sql GTest::gtest)

# One target builds each kind's header; every other target of that kind with
# the same compile options reuses it. GCC takes a precompiled header only when
# the macros it was built with are defined the same way (extra ones do not
# matter) and the options that shape code (-O, -g, -fPIC) match: the donor
# links exactly the modules the kind needs, so it defines no more than any user
# of it does, and takes the options of the targets it serves. A folder that
# compiles with other options (say tests/) gets a donor of its own.
function(_kelvora_pch_donor kind options out)
  string(MD5 key "${options}")
  string(SUBSTRING ${key} 0 8 key)
  set(donor kelvora_pch_${kind}_${key})
  set(${out} ${donor} PARENT_SCOPE)
  if(TARGET ${donor})
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/${donor}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Builds the shared precompiled header.\n")
  endif()
  add_library(${donor} OBJECT EXCLUDE_FROM_ALL ${src})
  string(TOUPPER ${kind} KIND)
  target_link_libraries(${donor} PRIVATE ${KELVORA_PCH_${KIND}_NEEDS})
  target_precompile_headers(${donor} PRIVATE ${KELVORA_PCH_${KIND}_HEADERS})
  set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF COMPILE_OPTIONS "${options}")
endfunction()

# Every target linked, directly or through other targets, by `target`.
function(_kelvora_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    get_target_property(real ${t} ALIASED_TARGET)
    if(real)
      set(t ${real})
    endif()
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    set(libs "")
    get_target_property(imported ${t} IMPORTED)
    if(NOT imported)
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
        set(lib ${CMAKE_MATCH_1})
      endif()
      if(NOT lib MATCHES "\\$<" AND TARGET ${lib})
        list(APPEND queue ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_kelvora_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _kelvora_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every C++ target of the project the precompiled header of its kind:
# tests, widgets, or engine (Qt Core and Sql); a target that links none of
# them, has a header of its own or sets KELVORA_NO_PCH keeps its plain build.
function(_kelvora_apply_pch)
  _kelvora_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR t MATCHES "^kelvora_pch_")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(optout ${t} KELVORA_NO_PCH)
    if(own OR reuse OR optout)
      continue()
    endif()
    _kelvora_link_closure(${t} linked)
    foreach(kind tests widgets engine)
      string(TOUPPER ${kind} KIND)
      set(fits TRUE)
      foreach(need IN LISTS KELVORA_PCH_${KIND}_NEEDS)
        if(NOT TARGET ${need})
          set(fits FALSE)
          break()
        endif()
        get_target_property(real ${need} ALIASED_TARGET)
        if(real)
          set(need ${real})
        endif()
        if(NOT need IN_LIST linked)
          set(fits FALSE)
        endif()
      endforeach()
      if(fits)
        get_target_property(options ${t} COMPILE_OPTIONS)
        if(NOT options)
          set(options "")
        endif()
        _kelvora_pch_donor(${kind} "${options}" donor)
        target_precompile_headers(${t} REUSE_FROM ${donor})
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

function(kelvora_finish_targets)
  if(KELVORA_PCH)
    _kelvora_apply_pch()
  endif()
endfunction()
