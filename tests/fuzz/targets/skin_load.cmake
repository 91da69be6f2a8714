vq_fuzz_target(skin_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/skin_load_fuzz.cpp LABEL mods
  LINK vq_mods
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py skin_load)
