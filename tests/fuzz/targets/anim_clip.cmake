vq_fuzz_target(anim_clip SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/anim_clip_fuzz.cpp LABEL render
  LINK game_render vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py anim_clip)
