vq_fuzz_target(hd_pack SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/hd_pack_fuzz.cpp LABEL host
  LINK vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py hd_pack)
