vq_fuzz_target(text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/text_fuzz.cpp LABEL render
  LINK game_render
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py text)
