# selvane_subsystem(NAME [DEPS target...] [EXCLUDE regex])
# Builds every .cpp below the calling folder into the static library
# selvane_NAME (an interface library while the folder has no sources yet).
# Headers are included from src/ as "subsystem/Header.h".
function(selvane_subsystem name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(sources)
    add_library(selvane_${name} STATIC ${sources})
    target_include_directories(selvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(selvane_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(selvane_${name} INTERFACE)
    target_include_directories(selvane_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(selvane_${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY SELVANE_SUBSYSTEMS selvane_${name})
endfunction()

# selvane_cpp_sources(OUT DIR): the .cpp files directly inside DIR.
function(selvane_cpp_sources out dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
