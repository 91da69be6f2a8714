# The save editor's readers: card saves, card images, slot JSON, definition
# packs, the mods' record tails and companion files, and game data from disc.
set(editor_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/editor)
set(editor_seeds ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py)
foreach(target save card_image slot_json definitions mod_tail companion disc)
  vq_fuzz_target(editor_${target} SOURCE ${editor_fuzz_dir}/${target}_fuzz.cpp LABEL editor
    LINK vq_editor_core
    SEED_COMMAND ${editor_seeds} editor_${target} $<TARGET_FILE:modsave_fixtures>
      $<TARGET_FILE:vq_save_editor>)
  add_dependencies(fuzz_editor_${target} modsave_fixtures vq_save_editor)
endforeach()
