vq_fuzz_target(fx_prim SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fx_prim_fuzz.cpp LABEL effects
  LINK game_effects vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py fx_prim)
