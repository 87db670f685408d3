# The Windows program: resources (icon, manifest, version), a GUI program
# without a console, and the C++ and threads runtimes linked in, so that
# pelvox.exe needs only the system's DLLs. The icon is made from the
# packaging's PNGs (ImageMagick), so the PNGs stay the one source of it.
enable_language(RC)

set(PELVOX_WINDOWS_DIR ${CMAKE_SOURCE_DIR}/packaging/windows)
set(pelvox_windows_generated ${CMAKE_BINARY_DIR}/windows)
set(PELVOX_ICO ${pelvox_windows_generated}/pelvox.ico)
set(pelvox_icon_sizes 16 24 32 48 64 128 256)
set(pelvox_icon_pngs)
foreach(size IN LISTS pelvox_icon_sizes)
  list(APPEND pelvox_icon_pngs ${CMAKE_SOURCE_DIR}/packaging/icons/${size}x${size}.png)
endforeach()
find_program(PELVOX_CONVERT convert REQUIRED)
add_custom_command(OUTPUT ${PELVOX_ICO}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${pelvox_windows_generated}
                   COMMAND ${PELVOX_CONVERT} ${pelvox_icon_pngs} ${PELVOX_ICO}
                   DEPENDS ${pelvox_icon_pngs} VERBATIM)
configure_file(${PELVOX_WINDOWS_DIR}/pelvox.rc.in ${pelvox_windows_generated}/pelvox.rc @ONLY)
set_source_files_properties(${pelvox_windows_generated}/pelvox.rc PROPERTIES
  OBJECT_DEPENDS "${PELVOX_ICO};${PELVOX_WINDOWS_DIR}/pelvox.exe.manifest")

# windres takes plain -I options (not the compiler's -isystem).
set(pelvox_rc_includes)
foreach(dir IN LISTS wxWidgets_INCLUDE_DIRS)
  string(APPEND pelvox_rc_includes " -I${dir}")
endforeach()
string(APPEND CMAKE_RC_FLAGS "${pelvox_rc_includes} -I${PELVOX_WINDOWS_DIR}")

# Every program of the build (the test programs too) links the runtimes in.
add_link_options(-static)

# The program's resources and its start without a console window.
function(pelvox_windows_program target)
  target_sources(${target} PRIVATE ${pelvox_windows_generated}/pelvox.rc)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()

# The installer (NSIS): cmake --build <dir> --target pelvox_installer.
find_program(PELVOX_MAKENSIS makensis)
if(PELVOX_MAKENSIS)
  set(PELVOX_INSTALLER ${CMAKE_BINARY_DIR}/Pelvox-${PROJECT_VERSION}-setup.exe)
  set(PELVOX_EXE ${CMAKE_BINARY_DIR}/pelvox.exe)
  set(PELVOX_LICENSE_FILE ${CMAKE_SOURCE_DIR}/LICENSE)
  configure_file(${PELVOX_WINDOWS_DIR}/pelvox.nsi.in ${pelvox_windows_generated}/pelvox.nsi @ONLY)
  add_custom_command(OUTPUT ${PELVOX_INSTALLER}
                     COMMAND ${PELVOX_MAKENSIS} -V2 ${pelvox_windows_generated}/pelvox.nsi
                     DEPENDS pelvox ${pelvox_windows_generated}/pelvox.nsi ${PELVOX_ICO} ${PELVOX_LICENSE_FILE}
                     VERBATIM)
  add_custom_target(pelvox_installer DEPENDS ${PELVOX_INSTALLER})
endif()
