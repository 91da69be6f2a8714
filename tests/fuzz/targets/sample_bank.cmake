vq_fuzz_target(sample_bank SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/sample_bank_fuzz.cpp LABEL sound
  LINK game_sound lumo_platform
  SEED_COMMAND ${CMAKE_COMMAND} -E env VQ_ORVO_FIXTURE=$<TARGET_FILE:orvo_fixture>
    ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py sample_bank)
add_dependencies(fuzz_sample_bank orvo_fixture)
