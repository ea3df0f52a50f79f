# `make install`: the executable, the desktop entry, the file types and the
# icons under a prefix (by default ~/.local, the user's own), then the
# desktop's caches of file types and icons refreshed there.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Where make install puts Tessaline" FORCE)
endif()

set(DESKTOP_DIR ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
set(APP_ID com.harlowen.tessaline)
install(TARGETS tessaline RUNTIME DESTINATION bin)
install(FILES ${DESKTOP_DIR}/${APP_ID}.desktop DESTINATION share/applications)
install(FILES ${DESKTOP_DIR}/${APP_ID}.xml DESTINATION share/mime/packages)
foreach(size 32 128 256)
  install(FILES ${DESKTOP_DIR}/icons/${APP_ID}-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${APP_ID}.png)
endforeach()
install(FILES ${DESKTOP_DIR}/icons/${APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)
# The caches are a convenience: a machine without the tools still gets the files.
# A staged install (DESTDIR, as for a package) leaves them to the system.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(share "${CMAKE_INSTALL_PREFIX}/share")
    find_program(UPDATE_MIME update-mime-database)
    if(UPDATE_MIME)
      execute_process(COMMAND ${UPDATE_MIME} "${share}/mime")
    endif()
    find_program(UPDATE_DESKTOP update-desktop-database)
    if(UPDATE_DESKTOP)
      execute_process(COMMAND ${UPDATE_DESKTOP} "${share}/applications")
    endif()
  endif()
]])

add_test(NAME desktop_install
         COMMAND ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR})
# Without the desktop tools the test says so and counts as skipped.
set_tests_properties(desktop_install PROPERTIES SKIP_RETURN_CODE 77)
