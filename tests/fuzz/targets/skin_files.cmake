vq_fuzz_target(skin_files SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/skin_files_fuzz.cpp LABEL modhost
  LINK vq_modhost
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py skin_files)
