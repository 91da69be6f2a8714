vq_fuzz_target(resident SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/resident_fuzz.cpp LABEL runtime
  LINK game_runtime
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py resident)
