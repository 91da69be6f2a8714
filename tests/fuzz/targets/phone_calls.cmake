vq_fuzz_target(phone_calls SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/phone_calls_fuzz.cpp LABEL mods
  LINK vq_mods
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py phone_calls)
