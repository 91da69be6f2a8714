vq_fuzz_target(asset SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/asset_fuzz.cpp LABEL runtime
  LINK game_runtime lumo_platform
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py asset)
