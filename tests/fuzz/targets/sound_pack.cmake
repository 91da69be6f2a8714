vq_fuzz_target(sound_pack SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/sound_pack_fuzz.cpp LABEL sound
  LINK game_sound game_runtime vq_host lumo_platform
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py sound_pack)
