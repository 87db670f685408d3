# Installation in the standard places (GNUInstallDirs) and the Debian package
# (CPack): the program, its desktop entry, icons, AppStream metainfo, manual
# page, copyright and changelog. scripts/package builds the package.

include(GNUInstallDirs)

set(PELVOX_APP_ID "org.example.pelvox"
    CACHE STRING "Desktop and AppStream identifier (names the desktop entry, icon and metainfo)")
set(PELVOX_SCREENSHOT_ADDRESS "https://pelvox.example.org/screenshots/model-creation.png"
    CACHE STRING "Screenshot named in the AppStream metainfo")
set(PELVOX_RELEASE_DATE "2026-12-21")
# One line of a Debian changelog entry, so at most 76 characters.
set(PELVOX_RELEASE_NOTE "A menu entry, Open with Pelvox on CSV files, and pelvox FILE in a terminal.")
set(PELVOX_DEVELOPERS "the Pelvox developers")
set(PELVOX_LICENSE "MIT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pelvox developers <pelvox@example.org>")

set(pelvox_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(pelvox_generated ${CMAKE_BINARY_DIR}/packaging)
set(pelvox_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pelvox)

execute_process(COMMAND date -u -R -d "${PELVOX_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE PELVOX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${pelvox_packaging}/pelvox.desktop.in ${pelvox_generated}/${PELVOX_APP_ID}.desktop @ONLY)
configure_file(${pelvox_packaging}/pelvox.metainfo.xml.in ${pelvox_generated}/${PELVOX_APP_ID}.metainfo.xml
               @ONLY)
configure_file(${pelvox_packaging}/pelvox.1.in ${pelvox_generated}/pelvox.1 @ONLY)
configure_file(${pelvox_packaging}/changelog.in ${pelvox_generated}/changelog @ONLY)

# Manual page and changelog are installed compressed, without name or time
# stamp in the gzip header (as Debian's tools do).
set(pelvox_compressed)
foreach(name pelvox.1 changelog)
  add_custom_command(OUTPUT ${pelvox_generated}/${name}.gz
                     COMMAND gzip -9 -n -k -f ${pelvox_generated}/${name}
                     DEPENDS ${pelvox_generated}/${name} VERBATIM)
  list(APPEND pelvox_compressed ${pelvox_generated}/${name}.gz)
endforeach()
add_custom_target(pelvox_compressed_docs ALL DEPENDS ${pelvox_compressed})

install(TARGETS pelvox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pelvox_generated}/${PELVOX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${pelvox_generated}/${PELVOX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${pelvox_packaging}/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps RENAME ${PELVOX_APP_ID}.png)
endforeach()
install(FILES ${pelvox_packaging}/icons/pelvox.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps RENAME ${PELVOX_APP_ID}.svg)
install(FILES ${pelvox_generated}/pelvox.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pelvox_packaging}/copyright ${pelvox_generated}/changelog.gz DESTINATION ${pelvox_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelvox)
set(CPACK_PACKAGE_VENDOR "${PELVOX_DEVELOPERS}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compare two linear mixed-effects models with R and lme4")
# Lines of the package's long description (at most 80 characters each).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Pelvox lets a researcher compare two linear mixed-effects models on a data"
       "file without writing R code. The user says what each column of a CSV file is,"
       "builds model A and model B from popup menus and presses Compare Models."
       "Pelvox writes an R script beside the data file, runs it with R and the lme4"
       "package, and shows each model's summary, the likelihood-ratio test of model A"
       "against model B and diagnostic plots as PDF files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links (wxWidgets' run-time libraries among them)
# come from dpkg-shlibdeps; R and lme4 are run as an outside program.
# libpng, the decoder of the R plots the Results window shows, is named as well.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "r-base-core, r-cran-lme4, r-cran-pbkrtest, r-cran-rlrsim, r-cran-performance, r-cran-parallelly, r-cran-emmeans, libpng16-16")
# xdg-open shows the plots and opens the web browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pdf-viewer")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
