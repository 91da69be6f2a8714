vq_fuzz_target(mod_picture SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/mod_picture_fuzz.cpp LABEL modhost
  LINK vq_modhost
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py mod_picture)
