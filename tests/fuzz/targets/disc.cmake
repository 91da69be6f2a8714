vq_fuzz_target(disc_image SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/disc_image_fuzz.cpp LABEL host
  LINK vq_disc
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py disc_image)
