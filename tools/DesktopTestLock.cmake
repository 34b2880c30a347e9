# Read by CTest (a test include file) after the tests of KnubTests and KnubHostTests are discovered. The suites that show
# windows on the one virtual display CTest's processes share, and type into them, take one lock, so
# no two of them run at once: a window another process brings to the front takes the keyboard focus,
# which commits an open text entry. Every other test still runs beside them.
#
# A suite shows windows when its file is in tests/editor/, or puts a component on the desktop, sends
# input through a window or needs the display for focus and global mouse listeners (addToDesktop,
# support/PeerInput.h, support/EditorFixture.h, support/Display.h). The files are read each time
# CTest starts, so a new suite is covered without a list to keep.
#
# Expects KNUB_SOURCE_DIR and KNUB_TEST_LISTS (the names of the discovered tests' list variables; one
# that is not set, as without the host-side test, adds nothing).
cmake_policy(VERSION 3.22) # if(... IN_LIST ...); CTest reads this with no policies set

file(GLOB_RECURSE knub_test_files "${KNUB_SOURCE_DIR}/tests/*.cpp")
set(knub_window_suites)
foreach(file IN LISTS knub_test_files)
    set(shows_windows FALSE)
    if(file MATCHES "/tests/editor/")
        set(shows_windows TRUE)
    else()
        file(STRINGS "${file}" markers REGEX "addToDesktop|support/(PeerInput|EditorFixture|Display)\\.h")
        if(markers)
            set(shows_windows TRUE)
        endif()
    endif()
    if(shows_windows)
        file(STRINGS "${file}" declarations REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)[ \t]*\\(")
        foreach(declaration IN LISTS declarations)
            string(REGEX REPLACE "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\1" suite "${declaration}")
            list(APPEND knub_window_suites "${suite}")
        endforeach()
    endif()
endforeach()

foreach(list_name IN LISTS KNUB_TEST_LISTS)
    foreach(test IN LISTS ${list_name})
        # "Suite.Test", or "Prefix/Suite.Test/Parameter" for a parameterised suite.
        string(REGEX REPLACE "^([^/.]+/)?([A-Za-z0-9_]+)\\..*" "\\2" suite "${test}")
        if(suite IN_LIST knub_window_suites)
            set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK desktop_focus)
        endif()
    endforeach()
endforeach()
