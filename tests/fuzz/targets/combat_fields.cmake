vq_fuzz_target(combat_fields SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/combat_fields_fuzz.cpp
  LABEL gameplay
  LINK game_gameplay vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py combat_fields)
