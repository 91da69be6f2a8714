vq_fuzz_target(equipment_mods SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/equipment_mods_fuzz.cpp
  LABEL gameplay
  LINK game_gameplay vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py equipment_mods)
