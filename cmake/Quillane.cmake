# Shared build functions. Every library folder uses quillane_module; every test folder quillane_test.

set(QUILLANE_WARNINGS -Wall -Wextra)

# CI (CI=true) turns warnings in our own code into errors; headers of Qt, GoogleTest and the
# system libraries come in as system headers and are not affected.
if("$ENV{CI}" STREQUAL "true")
  set(_quillane_werror_default ON)
else()
  set(_quillane_werror_default OFF)
endif()
option(QUILLANE_WERROR "Treat warnings in Quillane's own code as errors" ${_quillane_werror_default})
if(QUILLANE_WERROR)
  list(APPEND QUILLANE_WARNINGS -Werror)
endif()

# Everything is built threaded. Several system libraries (glib under pango) add -pthread to their
# users anyway; giving it to every target keeps one precompiled header valid for all of them.
add_compile_options(-pthread)

# Each test program links the static libraries it tests; lld does that in about a third of the
# time GNU ld takes, so links are used where lld is installed (scripts/packages.txt lists it).
find_program(QUILLANE_LLD ld.lld)
if(QUILLANE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Qt's headers dominate compile time; each target precompiles the ones nearly every file includes.
option(QUILLANE_PCH "Precompile the common Qt and standard headers" ON)
# With gcc, ccache can only see which precompiled header a compile used when the header's name is
# kept in the preprocessed output.
if(QUILLANE_PCH AND CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()
set(QUILLANE_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QByteArray> <QtCore/QDir>
  <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QUrl> <QtCore/QDateTime> <QtCore/QUuid>
  <QtCore/QLoggingCategory> <QtCore/QObject> <QtCore/QJsonArray> <QtCore/QJsonObject>
  <QtCore/QJsonDocument> <QtCore/QHash> <QtCore/QSet> <QtCore/QMap> <QtCore/QMutex>
  <QtCore/QRegularExpression> <QtCore/QCoreApplication>
  <optional> <memory> <functional> <algorithm> <vector>)

# One precompiled header for all libraries and one (with GoogleTest) for all tests: building a
# header per target would cost more than it saves. The headers are Qt Core and the standard library
# only, so targets that differ in which Qt modules they link can still share them.
if(QUILLANE_PCH)
  # Written only when it changes: a new timestamp on every configure rebuilt what uses it.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/quillane_pch_empty.cpp CONTENT "// Carries the shared precompiled header.\n")
  add_library(QuillanePch STATIC ${CMAKE_BINARY_DIR}/quillane_pch_empty.cpp)
  target_link_libraries(QuillanePch PRIVATE Qt6::Core)
  target_precompile_headers(QuillanePch PRIVATE ${QUILLANE_PCH_HEADERS})
endif()

# quillane_precompile(NAME [TEST]) — use the shared header of libraries, or of tests with TEST.
function(quillane_precompile NAME)
  if(NOT QUILLANE_PCH)
    return()
  endif()
  if(ARGV1 STREQUAL "TEST")
    if(NOT TARGET QuillaneTestPch)
      file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/quillane_test_pch_empty.cpp
           CONTENT "// Carries the tests' precompiled header.\n")
      add_library(QuillaneTestPch STATIC ${CMAKE_BINARY_DIR}/quillane_test_pch_empty.cpp)
      target_link_libraries(QuillaneTestPch PRIVATE Qt6::Core GTest::gtest GTest::gmock)
      target_precompile_headers(QuillaneTestPch PRIVATE ${QUILLANE_PCH_HEADERS} <gtest/gtest.h>)
    endif()
    target_precompile_headers(${NAME} REUSE_FROM QuillaneTestPch)
  else()
    target_precompile_headers(${NAME} REUSE_FROM QuillanePch)
  endif()
endfunction()

# A target's sources are compiled a batch at a time, each batch as one file: the Qt and GoogleTest
# headers every source includes are then parsed, and their templates instantiated, once per batch
# instead of once per source. A source whose file-local names or macros clash with a neighbour's
# gets SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt and is compiled alone.
option(QUILLANE_UNITY "Compile each target in batches of sources" ON)
set(QUILLANE_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")
function(quillane_unity NAME)
  if(NOT QUILLANE_UNITY)
    return()
  endif()
  set_target_properties(${NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUILLANE_UNITY_BATCH})
  # A source that takes Qt's keywords away to include GLib's headers (which use `signals` as a name)
  # would take them from every source after it in its batch.
  get_target_property(_sources ${NAME} SOURCES)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "\\.cpp$")
      get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(STRINGS ${_path} _undefs REGEX "^#undef (signals|slots|emit)")
      if(_undefs)
        set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# quillane_floor(TARGET DIR) — the sources directly in DIR belong to TARGET. The include guard
# (tests/support/check-includes.cmake) lets them include app/<Y>/ and platform/<Y>/ headers only
# from their own folder and from folders whose targets TARGET links directly.
function(quillane_floor TARGET DIR)
  set_property(GLOBAL APPEND PROPERTY QUILLANE_FLOORS "${TARGET}=${DIR}")
endfunction()

# quillane_module(NAME DIR dir [GLOB_RECURSE] [PIC] [DEPS targets...] [PRIVATE_DEPS targets...])
# A static library made of every .cpp/.h in DIR (sub-folders only with GLOB_RECURSE).
# Headers are included from the source root: #include "Vellumcraft/FileNote.h".
# PIC: the library of a part loaded on first use, whose objects the part is linked from as well
# (quillane_part); it keeps the precompiled header out, which is made for code that is not PIC.
function(quillane_module NAME)
  cmake_parse_arguments(M "GLOB_RECURSE;PIC" "DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(M_GLOB_RECURSE)
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${M_DIR}/*.cpp ${M_DIR}/*.h)
  else()
    file(GLOB _src CONFIGURE_DEPENDS ${M_DIR}/*.cpp ${M_DIR}/*.h)
  endif()
  list(FILTER _src INCLUDE REGEX ".*\\.(cpp|h)$")
  set(_has_cpp FALSE)
  foreach(f IN LISTS _src)
    if(f MATCHES "\\.cpp$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  if(NOT _has_cpp)
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_empty.cpp)
    file(CONFIGURE OUTPUT ${_stub} CONTENT "// ${NAME} has no sources yet.\n")
    list(APPEND _src ${_stub})
  endif()
  add_library(${NAME} STATIC ${_src})
  quillane_unity(${NAME})
  quillane_floor(${NAME} ${M_DIR})
  target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${NAME} PRIVATE ${QUILLANE_WARNINGS})
  if(M_PIC)
    set_target_properties(${NAME} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    quillane_precompile(${NAME})
  endif()
  if(M_DEPS)
    target_link_libraries(${NAME} PUBLIC ${M_DEPS})
  endif()
  if(M_PRIVATE_DEPS)
    target_link_libraries(${NAME} PRIVATE ${M_PRIVATE_DEPS})
  endif()
endfunction()

# quillane_test(NAME SOURCES files... LIBS targets... [NO_MAIN] [ENV K=V...] [PREFIX cmd...] [TIMEOUT s] [LABELS l...])
# One GoogleTest executable run as one ctest test. Every test gets a home and XDG folders of
# its own under the build tree, so nothing ever reads or writes the user's real settings.
function(quillane_test NAME)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;ENV;PREFIX;LABELS" ${ARGN})
  add_executable(${NAME} ${T_SOURCES})
  quillane_unity(${NAME})
  # In a batch GCC takes each test source for a header, and a TEST_F on a file-local fixture for a
  # class a header exposes (-Wsubobject-linkage); that is only a fault in a real header.
  if(QUILLANE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${NAME} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_options(${NAME} PRIVATE ${QUILLANE_WARNINGS})
  target_link_libraries(${NAME} PRIVATE ${T_LIBS} QuillaneTestSupport GTest::gtest GTest::gmock)
  quillane_precompile(${NAME} TEST)
  if(NOT T_NO_MAIN)
    target_link_libraries(${NAME} PRIVATE QuillaneTestMain)
  endif()
  set(_home ${CMAKE_BINARY_DIR}/test-home/${NAME})
  file(MAKE_DIRECTORY ${_home}/.config ${_home}/.local/share ${_home}/.cache ${_home}/runtime)
  file(CHMOD ${_home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  add_test(NAME ${NAME} COMMAND ${T_PREFIX} $<TARGET_FILE:${NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(_env
    HOME=${_home}
    XDG_CONFIG_HOME=${_home}/.config
    XDG_DATA_HOME=${_home}/.local/share
    XDG_CACHE_HOME=${_home}/.cache
    XDG_RUNTIME_DIR=${_home}/runtime
    QUILLANE_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}/tests
    QT_QPA_PLATFORM=offscreen
    ${T_ENV})
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${_env}")
  if(T_LABELS)
    set_tests_properties(${NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # xvfb-run -a picks the first free display number; two started at the same moment pick the same
  # one and one of them fails. Tests with a display of their own take turns.
  if("${T_PREFIX}" MATCHES "xvfb-run")
    set_tests_properties(${NAME} PROPERTIES RESOURCE_LOCK xvfb-display)
  endif()
endfunction()

# quillane_road(NAME SCRIPT [SKIPPABLE] TIMEOUT seconds [ARGS arguments...])
# A road end to end: SCRIPT, in the calling folder, run with ARGS on a session bus of its own and a
# private X display with openbox, as a user's desktop would run the application; roads take turns
# at the display (see quillane_test). SKIPPABLE: the script exits 77 where this machine lacks what
# the road needs (a FUSE mount), and ctest counts that as skipped.
function(quillane_road NAME SCRIPT)
  cmake_parse_arguments(R "SKIPPABLE" "TIMEOUT" "ARGS" ${ARGN})
  add_test(NAME ${NAME}
    COMMAND dbus-run-session -- xvfb-run -a -s "-screen 0 1440x900x24"
      ${PROJECT_SOURCE_DIR}/tests/support/with-openbox.sh ${CMAKE_CURRENT_SOURCE_DIR}/${SCRIPT} ${R_ARGS})
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${R_TIMEOUT} RESOURCE_LOCK xvfb-display)
  if(R_SKIPPABLE)
    set_tests_properties(${NAME} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# quillane_part(NAME LIBRARY target [WITH targets...] [LINKS libraries...] [BRINGS names...])
# libquillane-NAME.so, linked from the objects of the part's own library (made with quillane_module
# PIC in the part's folder, and linked by the tests that need the part's code) and of the WITH
# libraries: each source is compiled once. Quillane's own code it uses beyond those is the loading
# program's (which exports it), so there is one copy of each class and its meta-object. LINKS are
# the libraries the part alone brings, BRINGS their file names without ".so" ("libenchant-2"): the
# guards in tests/parts check every part, and that the application links none of these.
function(quillane_part NAME)
  cmake_parse_arguments(P "" "LIBRARY" "WITH;LINKS;BRINGS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUILLANE_PARTS quillane-${NAME})
  set_property(GLOBAL APPEND PROPERTY QUILLANE_PART_LIBRARIES ${P_BRINGS})
  # What the part takes from the program: what its own library links, other than the libraries it
  # is linked from. Which of those are Quillane's is told where they are taken
  # (quillane_keep_part_takes), as some are declared only after the part.
  get_target_property(_deps ${P_LIBRARY} LINK_LIBRARIES)
  foreach(_dep IN LISTS _deps)
    if(NOT _dep IN_LIST P_WITH)
      set_property(GLOBAL APPEND PROPERTY QUILLANE_PART_TAKES ${_dep})
      set_property(GLOBAL APPEND PROPERTY QUILLANE_PART_TAKES_${NAME} ${_dep})
    endif()
  endforeach()
  set(_objects $<TARGET_OBJECTS:${P_LIBRARY}>)
  foreach(_library IN LISTS P_WITH)
    list(APPEND _objects $<TARGET_OBJECTS:${_library}>)
  endforeach()
  add_library(quillane-${NAME} MODULE ${_objects})
  set_target_properties(quillane-${NAME} PROPERTIES AUTOMOC OFF LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  target_link_libraries(quillane-${NAME} PRIVATE ${P_LINKS})
  target_link_options(quillane-${NAME} PRIVATE -Wl,--as-needed)
  install(TARGETS quillane-${NAME} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillane)
endfunction()

# quillane_keep_part_takes(TARGET [PARTS names...]): TARGET, a program that loads parts (all of them,
# or the ones named), holds every object of the Quillane libraries those parts take code from. A
# static library lends a program only the objects the program itself calls, so a source that only a
# part calls would be missing, and the part would fail to load (a unity batch hid that by bringing
# its neighbours along).
function(quillane_keep_part_takes TARGET)
  cmake_parse_arguments(K "" "" "PARTS" ${ARGN})
  if(K_PARTS)
    set(_takes)
    foreach(_part IN LISTS K_PARTS)
      get_property(_part_takes GLOBAL PROPERTY QUILLANE_PART_TAKES_${_part})
      list(APPEND _takes ${_part_takes})
    endforeach()
  else()
    get_property(_takes GLOBAL PROPERTY QUILLANE_PART_TAKES)
  endif()
  list(REMOVE_DUPLICATES _takes)
  foreach(_library IN LISTS _takes)
    if(TARGET ${_library})
      get_target_property(_imported ${_library} IMPORTED)
      if(NOT _imported)
        target_sources(${TARGET} PRIVATE $<TARGET_OBJECTS:${_library}>)
      endif()
    endif()
  endforeach()
endfunction()
