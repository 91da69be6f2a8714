vq_fuzz_target(chd_lzma SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/chd_lzma_fuzz.cpp LABEL host
  LINK vq_chd
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py chd_lzma)
