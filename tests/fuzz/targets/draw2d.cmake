vq_fuzz_target(draw2d SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/draw2d_fuzz.cpp LABEL render
  LINK game_render vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py draw2d)
