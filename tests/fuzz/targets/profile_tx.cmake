vq_fuzz_target(profile_tx SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/profile_tx_fuzz.cpp LABEL modhost
  LINK vq_modhost
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py profile_tx)
