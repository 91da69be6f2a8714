vq_fuzz_target(inventory_moves SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/inventory_moves_fuzz.cpp
  LABEL gameplay
  LINK game_gameplay vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py inventory_moves)
