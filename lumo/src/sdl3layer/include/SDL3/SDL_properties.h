#pragma once

#include <SDL3/SDL_stdinc.h>

// Property sets are not offered by the layer; every `props` field must be 0.
typedef Uint32 SDL3L_PropertiesID;

#ifndef SDL3LAYER_IMPL
typedef SDL3L_PropertiesID SDL_PropertiesID;
#endif
