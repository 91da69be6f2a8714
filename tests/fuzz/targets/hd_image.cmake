# HD pictures (WebP, PNG, BMP) read for sprite atlases and the title backdrop.
vq_fuzz_target(hd_image SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/hd_image_fuzz.cpp LABEL platform
  LINK lumo_platform vq_disc
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py hd_image
    $<TARGET_FILE:atlas_fixture>)
