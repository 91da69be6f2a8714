vq_fuzz_target(economy_policy SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/economy_policy_fuzz.cpp
  LABEL mods LINK vq_mods
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py economy_policy)
