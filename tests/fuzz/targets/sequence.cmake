vq_fuzz_target(sequence SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/sequence_fuzz.cpp LABEL sound
  LINK game_sound lumo_platform
  SEED_COMMAND ${CMAKE_COMMAND} -E env VQ_ORVO_FIXTURE=$<TARGET_FILE:orvo_fixture>
    ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py sequence)
add_dependencies(fuzz_sequence orvo_fixture)
