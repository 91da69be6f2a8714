vq_fuzz_target(floor_mesh SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/floor_mesh_fuzz.cpp LABEL runtime
  LINK game_runtime vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py floor_mesh)
