vq_fuzz_target(lang_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/lang_text_fuzz.cpp LABEL mods
  LINK vq_mods
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py lang_text)
