vq_fuzz_target(room_pack SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/room_pack_fuzz.cpp LABEL runtime
  LINK game_runtime vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py room_pack)
