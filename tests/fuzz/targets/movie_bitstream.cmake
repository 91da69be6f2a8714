vq_fuzz_target(movie_bitstream SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/movie_bitstream_fuzz.cpp LABEL title
  LINK game_title
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py movie_bitstream)
