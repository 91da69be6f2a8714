vq_fuzz_target(dialogue SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dialogue_fuzz.cpp LABEL render
  LINK game_render vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py dialogue)
