# The pkg-config libraries whose headers change with compile flags, found once as
# global imported targets. A target that includes one of these headers links the
# imported target, so it is compiled with the flags the library itself was built
# with; otherwise one class gets two layouts in one program (simdjson's parser
# grows a member with SIMDJSON_THREADS_ENABLED, cpp-httplib's classes with its
# OpenSSL switch). scripts/check-flags compares what each object file included
# with its compile command, using the table written here.
set(QV_THIRD_PARTY_FLAGS_FILE ${CMAKE_BINARY_DIR}/third-party-flags.txt)
file(WRITE ${QV_THIRD_PARTY_FLAGS_FILE} "")

# qv_third_party(PREFIX module header-regex): PkgConfig::PREFIX, and a line
# "regex<TAB>flag flag..." for the check when the module has such flags.
function(qv_third_party prefix module header_regex)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  set(flags)
  foreach(flag IN LISTS ${prefix}_CFLAGS_OTHER)
    if(flag MATCHES "^-D")
      list(APPEND flags ${flag})
    endif()
  endforeach()
  if(flags)
    list(JOIN flags " " flags)
    file(APPEND ${QV_THIRD_PARTY_FLAGS_FILE} "${header_regex}\t${flags}\n")
  endif()
endfunction()

qv_third_party(SIMDJSON simdjson "/simdjson\\.h$")
qv_third_party(CPPHTTPLIB cpp-httplib "/httplib\\.h$")
qv_third_party(SDL2 sdl2 "/SDL2/")
# Movies: FFmpeg's libraries decode them for the movie player (and encode the sample
# pack's intro movie). Found once for the view system, which takes only their headers and
# loads the libraries when a movie is first opened or written.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libswscale libswresample libavutil)
