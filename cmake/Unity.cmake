# Unity batches for the CI builds (QV_UNITY_BUILD=ON): each target's C++ and C
# sources are compiled in batches of about QV_UNITY_BATCH_SIZE, each batch one
# generated file that includes its sources. CMake's own unity builds include them by absolute
# path, so a clean clone in another folder never finds those batches in ccache; these
# files name their sources relative to themselves and compile the same in every
# checkout.
#
# Left to compile alone, as CMake's own unity builds leave them:
# - a source with its own COMPILE_DEFINITIONS, COMPILE_OPTIONS, COMPILE_FLAGS or
#   INCLUDE_DIRECTORIES (they would otherwise reach the whole batch);
# - a source marked SKIP_UNITY_BUILD_INCLUSION, e.g. a file whose file-local names
#   clash with another file's of the same target;
# - generated sources, and every source of a target whose QV_UNITY_BUILD property
#   is OFF.
# A source with a QV_UNITY_GROUP property is batched only with the sources of the same
# group (e.g. files whose file-local names clash with others of the target but not with
# each other).
option(QV_UNITY_BUILD "Compile each target's sources in batches (CI)" OFF)
set(QV_UNITY_BATCH_SIZE 12 CACHE STRING "Sources per unity batch")

function(qv_unity_targets_of dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qv_unity_targets_of(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(qv_unity_write target lang number files out)
  get_target_property(binary_dir ${target} BINARY_DIR)
  if(lang STREQUAL "C")
    set(ext c)
  else()
    set(ext cpp)
  endif()
  set(unity_file ${binary_dir}/unity/${target}/${lang}-${number}.${ext})
  get_filename_component(unity_dir ${unity_file} DIRECTORY)
  set(QV_UNITY_INCLUDES "")
  foreach(f ${files})
    file(RELATIVE_PATH rel ${unity_dir} ${f})
    string(APPEND QV_UNITY_INCLUDES "#include \"${rel}\"\n")
  endforeach()
  # Rewritten only when the batch changes, so a reconfigure rebuilds nothing.
  file(CONFIGURE OUTPUT ${unity_file} CONTENT "// Written by the build (cmake/Unity.cmake).\n@QV_UNITY_INCLUDES@" @ONLY)
  set(${out} ${unity_file} PARENT_SCOPE)
endfunction()

function(qv_unity_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(enabled ${target} QV_UNITY_BUILD)
  if(NOT enabled AND NOT enabled MATCHES "NOTFOUND$")
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  get_target_property(batch_size ${target} QV_UNITY_BATCH_SIZE)
  if(NOT batch_size)
    set(batch_size ${QV_UNITY_BATCH_SIZE})
  endif()
  set(kept)
  set(groups "")
  foreach(entry ${sources})
    set(alone TRUE)
    if(NOT entry MATCHES "\\$<")
      get_filename_component(path ${entry} ABSOLUTE BASE_DIR ${source_dir})
      set(alone FALSE)
      foreach(p COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION GENERATED
          HEADER_FILE_ONLY)
        get_property(value SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY ${p})
        if(value)
          set(alone TRUE)
        endif()
      endforeach()
      get_property(group SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY QV_UNITY_GROUP)
    endif()
    if(alone)
      list(APPEND kept ${entry})
    elseif(path MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND groups "CXX|${group}")
      list(APPEND sources_CXX_${group} ${path})
    elseif(path MATCHES "\\.c$")
      list(APPEND groups "C|${group}")
      list(APPEND sources_C_${group} ${path})
    else()
      list(APPEND kept ${entry})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES groups)
  foreach(entry ${groups})
    string(REPLACE "|" ";" entry "${entry};")
    list(GET entry 0 lang)
    list(GET entry 1 group)
    set(pending ${sources_${lang}_${group}})
    list(SORT pending)
    list(LENGTH pending count)
    if(count LESS 2)
      list(APPEND kept ${pending})
      continue()
    endif()
    # Each source goes to the batch the hash of its name picks: a new file changes one
    # batch, and the others stay in ccache, until the number of batches grows.
    math(EXPR batches "(${count} + ${batch_size} - 1) / ${batch_size}")
    math(EXPR last "${batches} - 1")
    foreach(number RANGE ${last})
      set(batch_${number})
    endforeach()
    foreach(f ${pending})
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${f})
      string(SHA1 hash "${name}")
      string(SUBSTRING ${hash} 0 7 hash)
      math(EXPR number "0x${hash} % ${batches}")
      list(APPEND batch_${number} ${f})
    endforeach()
    foreach(number RANGE ${last})
      if(batch_${number})
        qv_unity_write(${target} ${lang} ${group}${number} "${batch_${number}}" unity_file)
        list(APPEND kept ${unity_file})
      endif()
    endforeach()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

# Called once at the end of the top-level CMakeLists.txt, when every target and
# source property is set.
function(qv_unity_build)
  if(NOT QV_UNITY_BUILD)
    return()
  endif()
  qv_unity_targets_of(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    qv_unity_target(${t})
  endforeach()
endfunction()
