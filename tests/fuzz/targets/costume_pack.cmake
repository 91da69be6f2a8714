vq_fuzz_target(costume_pack SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/costume_pack_fuzz.cpp LABEL mods
  LINK vq_mods
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py costume_pack)
