vq_fuzz_target(profiles SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/profiles_fuzz.cpp LABEL mods
  LINK vq_mods
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py profiles)
