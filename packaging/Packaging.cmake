# Install rules and the Debian package (cpack). Included at the end of the top-level
# CMakeLists.txt, so that every program target is known here: only the programs, their desktop
# files and man pages are installed, never a test, a benchmark or a library.
include(GNUInstallDirs)

set(velmora_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(velmora_icons_dir ${PROJECT_SOURCE_DIR}/app/icons)

# Man pages and the changelog are installed compressed, as Debian keeps them (gzip -n: no time
# stamp, so the package's bytes do not depend on when it was built).
function(velmora_install_compressed source name destination)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/compressed
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${compressed}
    DEPENDS ${source} VERBATIM)
  add_custom_target(compress_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

function(velmora_install_man_page page)
  velmora_install_compressed(${velmora_packaging_dir}/${page} ${page} ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# What Debian wants of every package: the copyright (machine-readable) and the changelog.
set(velmora_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/velmora)
install(FILES ${velmora_packaging_dir}/copyright DESTINATION ${velmora_doc_dir})
velmora_install_compressed(${velmora_packaging_dir}/changelog changelog.Debian ${velmora_doc_dir})
# Tags of Debian's checker that do not apply to a package made outside Debian, each with why.
install(FILES ${velmora_packaging_dir}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmora)

if(TARGET velmora)
  install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${velmora_packaging_dir}/velmora.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${velmora_packaging_dir}/io.github.velmora.velmora.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${velmora_icons_dir}/velmora.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 48 256)
    install(FILES ${velmora_icons_dir}/velmora-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME velmora.png)
  endforeach()
  velmora_install_man_page(velmora.1)
endif()

if(TARGET velmora-device)
  install(TARGETS velmora-device RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  velmora_install_man_page(velmora-device.1)
endif()

# The Debian package: velmora_<version>_<arch>.deb. dpkg-shlibdeps finds the libraries the
# programs really link against; Qt loads its platform plugins at run time, which no link shows,
# so they are named here, and a CJK font is recommended for the Chinese texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision: 1.0-1, the first package of 1.0 (its changelog, changelog.Debian,
# starts with this version).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "Velmora maintainers <maintainers@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial port tool for sending and receiving by hand")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Velmora exercises a serial port by hand: pick a port and its line settings,\n"
  "open it, send characters or hexadecimal bytes, and watch what the device sends\n"
  "back. It sends on a timer, counts bytes, computes an 8-bit sum and a Modbus\n"
  "CRC-16, keeps a capture file and plots received pixel values. Its window's\n"
  "texts are Chinese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, lrzsz")
include(CPack)
