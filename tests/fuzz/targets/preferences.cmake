vq_fuzz_target(preferences SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/preferences_fuzz.cpp LABEL host
  LINK vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py preferences)
