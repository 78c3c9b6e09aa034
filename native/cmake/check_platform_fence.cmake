# Fails when a file of the portable host code includes a header of platform/ or one of the
# operating system or GUI toolkit; those belong behind native/src/platform/.
#   cmake -DSOURCE_DIR=native/src -P check_platform_fence.cmake
set(forbidden
  "platform/" "gtk/" "gdk/" "glib" "gio/" "webkit2/" "webkit/" "libsoup/" "jsc/" "JavaScriptCore/"
  "pthread.h" "sys/" "unistd.h" "fcntl.h" "dlfcn.h" "windows.h" "winsock" "io.h" "direct.h")
set(violations "")
foreach(folder host commands text)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.hpp"
       "${SOURCE_DIR}/${folder}/*.h")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
      foreach(prefix ${forbidden})
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
          list(APPEND violations "${shown}: #include ${header}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(violations)
  list(JOIN violations "\n  " listed)
  message(FATAL_ERROR "Platform-specific includes outside native/src/platform/:\n  ${listed}")
endif()
