# GPU programs are written once in GLSL 330 and embedded as bytes in a
# generated header; their Metal forms are made from the same text at build
# time when glslang and spirv-cross are installed. Every program gets the
# slot preamble (cmake/shader_preamble.glsl) after its #version line.
#   vq_embed_shaders(<target> DIR <dir> HEADER <area/name.h> NAMES <a.vert> <a.frag:variant> ... [COMMENT text])
# The header lands under the target's generated include folder, so sources
# include it as <area/name.h>.
find_program(VQ_GLSLANG glslangValidator)
find_program(VQ_SPIRV_CROSS spirv-cross)

function(vq_embed_shaders target)
  cmake_parse_arguments(ARG "" "DIR;HEADER;COMMENT" "NAMES" ${ARGN})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(header ${generated}/${ARG_HEADER})
  get_filename_component(header_dir ${header} DIRECTORY)
  # "a.frag:variant" names a.frag.glsl again (cmake/EmbedShaders.cmake).
  list(TRANSFORM ARG_NAMES REPLACE ":.*" "" OUTPUT_VARIABLE files)
  list(REMOVE_DUPLICATES files)
  list(TRANSFORM files APPEND .glsl)
  list(TRANSFORM files PREPEND ${ARG_DIR}/)
  set(tools)
  if(VQ_GLSLANG AND VQ_SPIRV_CROSS)
    set(tools -DGLSLANG=${VQ_GLSLANG} -DSPIRV_CROSS=${VQ_SPIRV_CROSS})
  endif()
  set(preamble ${CMAKE_SOURCE_DIR}/cmake/shader_preamble.glsl)
  string(REPLACE ";" "\\;" names "${ARG_NAMES}")
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${header_dir}
    COMMAND ${CMAKE_COMMAND} -DDIR=${ARG_DIR} -DOUT=${header} "-DNAMES=${names}"
      -DPREAMBLE=${preamble} ${tools} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedShaders.cmake
    DEPENDS ${files} ${preamble} ${CMAKE_SOURCE_DIR}/cmake/EmbedShaders.cmake
    COMMENT "${ARG_COMMENT}")
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${generated})
endfunction()
