vq_fuzz_target(scene_ops SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/scene_ops_fuzz.cpp LABEL runtime
  LINK game_runtime vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py scene_ops)
