vq_fuzz_target(mods_ini SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/mods_ini_fuzz.cpp LABEL modhost
  LINK vq_modhost
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py mods_ini)
