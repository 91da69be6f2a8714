vq_fuzz_target(dialogue SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dialogue_fuzz.cpp LABEL render
  LINK game_render vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/fuzz_seeds.py dialogue)
