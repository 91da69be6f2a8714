vq_fuzz_target(name_entry SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/name_entry_fuzz.cpp LABEL gameplay
  LINK game_gameplay vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py name_entry)
