vq_fuzz_target(menu SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/menu_fuzz.cpp LABEL gameplay
  LINK game_gameplay vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py menu)
