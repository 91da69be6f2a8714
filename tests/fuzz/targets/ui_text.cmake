vq_fuzz_target(ui_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/ui_text_fuzz.cpp LABEL modhost
  LINK vq_modhost
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py ui_text)
