vq_fuzz_target(cue_sheet SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/cue_sheet_fuzz.cpp LABEL host
  LINK vq_disc
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py cue_sheet)
