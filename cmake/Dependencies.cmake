find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0 gstreamer-audio-1.0 gstreamer-video-1.0)
if(QUARN_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUARN_BENCH AND NOT QUARN_FUZZ)
  find_package(benchmark REQUIRED)
endif()

# Adds a static library made of every .cpp file in the calling directory.
#
# A module's headers are reached as "<module>/<header>.h" through an include folder of its own
# that holds only a link to the module. The folder is public, so a module sees its own headers
# and those of the modules it links, and nothing above it: a lower layer that includes a
# higher one fails to compile instead of growing a hidden dependency.
function(quarn_module name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  set(seam ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${seam})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${seam}/${name} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${seam})
  target_link_libraries(${name} PRIVATE quarn_warnings)
endfunction()
