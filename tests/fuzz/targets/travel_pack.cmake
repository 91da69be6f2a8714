vq_fuzz_target(travel_pack SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/travel_pack_fuzz.cpp LABEL title
  LINK game_title
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py travel_pack)
