vq_fuzz_target(preview_model SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/preview_model_fuzz.cpp LABEL modhost
  LINK vq_modhost
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py preview_model)
