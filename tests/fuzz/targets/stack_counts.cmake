vq_fuzz_target(stack_counts SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/stack_counts_fuzz.cpp
  LABEL mods LINK vq_formats
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py stack_counts)
