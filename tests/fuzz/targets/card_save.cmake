# The game's own load of a card save, with the mods' tail and companion file.
vq_fuzz_target(card_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/card_save_fuzz.cpp LABEL gameplay
  LINK vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py card_save
    $<TARGET_FILE:modsave_fixtures> $<TARGET_FILE:fuzz_card_save>)
add_dependencies(fuzz_card_save modsave_fixtures)
