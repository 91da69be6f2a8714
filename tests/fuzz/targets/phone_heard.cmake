# The phone's heard-calls record of a save.
vq_fuzz_target(phone_heard SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/phone_heard_fuzz.cpp LABEL mods
  LINK vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py phone_heard)
