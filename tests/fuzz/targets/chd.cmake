vq_fuzz_target(chd SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/chd_fuzz.cpp LABEL host
  LINK vq_disc
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py chd)
