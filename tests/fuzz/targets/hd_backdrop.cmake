vq_fuzz_target(hd_backdrop SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/hd_backdrop_fuzz.cpp LABEL render
  LINK game_render vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py hd_backdrop)
