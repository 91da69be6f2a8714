# The Mod Catalog's upgrade of an older save's record.
vq_fuzz_target(catalog_upgrade SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/catalog_upgrade_fuzz.cpp
  LABEL mods LINK vq_host
  SEED_COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/helpers/fuzz_seeds.py catalog_upgrade)
