# A quick-save checkpoint file, with the card image and companion it carries.
vq_fuzz_target(quick_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/quick_save_fuzz.cpp LABEL mods
  LINK vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py quick_save
    $<TARGET_FILE:modsave_fixtures>)
add_dependencies(fuzz_quick_save modsave_fixtures)
