vq_fuzz_target(content_ledger SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/content_ledger_fuzz.cpp
  LABEL modhost LINK vq_modhost
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py content_ledger)
