vq_fuzz_target(mdec SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/mdec_fuzz.cpp LABEL lumo
  LINK lumo_core
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py mdec)
