# Writes OUT, a header holding each GLSL program of DIR as bytes
# (`<name>_glsl` and `<name>_glsl_len`, "console.vert" giving console_vert).
# When GLSLANG and SPIRV_CROSS name the two tools, the Metal forms are made
# from the same text as well (`<name>_msl`, `<name>_msl_len`, entry point
# main0) and VQ_HAVE_MSL_SHADERS is defined.
# PREAMBLE names a file put after each program's first (#version) line.
# A name "a.frag:v" embeds a.frag again as `a_frag_v`, with VQ_VARIANT_V
# defined after the preamble (a program cut down by the preprocessor).
#   cmake -DDIR=... -DOUT=... -DNAMES="a.vert;a.frag" -DPREAMBLE=... [-DGLSLANG=...] [-DSPIRV_CROSS=...] -P EmbedShaders.cmake

function(append_bytes var symbol file)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR length "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  set(out "${${var}}static const unsigned char ${symbol}[] = {\n    ${bytes}0x00};\n")
  set(${var} "${out}static const unsigned int ${symbol}_len = ${length};\n\n" PARENT_SCOPE)
endfunction()

set(text "// Generated from the GLSL programs; do not edit.\n#pragma once\n\n")
set(msl "")
set(have_msl FALSE)
if(GLSLANG AND SPIRV_CROSS)
  set(have_msl TRUE)
endif()
get_filename_component(work ${OUT} DIRECTORY)
file(READ ${PREAMBLE} preamble)
foreach(entry ${NAMES})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 source_name)
  string(REPLACE "." "_" symbol ${source_name})
  set(name ${source_name})
  set(variant_define "")
  list(LENGTH parts part_count)
  if(part_count GREATER 1)
    list(GET parts 1 variant)
    string(TOUPPER ${variant} upper)
    set(variant_define "#define VQ_VARIANT_${upper} 1\n")
    set(symbol ${symbol}_${variant})
    set(name ${source_name}.${variant})
  endif()
  # The program as compiled: its #version line, the preamble, the rest.
  file(READ ${DIR}/${source_name}.glsl source)
  string(FIND "${source}" "\n" eol)
  math(EXPR rest_at "${eol} + 1")
  string(SUBSTRING "${source}" 0 ${rest_at} version_line)
  string(SUBSTRING "${source}" ${rest_at} -1 rest)
  file(WRITE ${work}/${name}.glsl "${version_line}${preamble}${variant_define}${rest}")
  append_bytes(text ${symbol}_glsl ${work}/${name}.glsl)
  if(have_msl)
    string(REGEX MATCH "[a-z]+$" stage ${source_name})
    # The programs give their slots under GL_SPIRV; the stages' in and out
    # values pair up by declaration order.
    execute_process(COMMAND ${GLSLANG} -G -S ${stage} --auto-map-locations
                            -o ${work}/${name}.spv ${work}/${name}.glsl
                    RESULT_VARIABLE failed OUTPUT_QUIET)
    if(NOT failed)
      execute_process(COMMAND ${SPIRV_CROSS} --msl --msl-version 20000 --msl-decoration-binding
                              --output ${work}/${name}.msl ${work}/${name}.spv
                      RESULT_VARIABLE failed OUTPUT_QUIET)
    endif()
    if(failed)
      message(WARNING "the Metal form of ${name} could not be made; shipping GLSL only")
      set(have_msl FALSE)
    else()
      append_bytes(msl ${symbol}_msl ${work}/${name}.msl)
    endif()
  endif()
endforeach()
if(have_msl)
  set(text "${text}#define VQ_HAVE_MSL_SHADERS 1\n\n${msl}")
endif()
file(WRITE ${OUT}.new "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})
