#pragma once

#include <SDL3/SDL_stdinc.h>

// Property sets: named pointers, strings, numbers and booleans passed to a
// call that takes many optional settings (the file dialog). The GPU
// structures' `props` fields are not read and must be 0.
typedef Uint32 SDL3L_PropertiesID;

/// A new empty set; 0 (with the error set) when none can be made.
SDL3L_EXTERN_C SDL3L_PropertiesID SDL3L_CreateProperties(void);
/// Frees the set and the strings it copied; 0 or an unknown set is ignored.
SDL3L_EXTERN_C void SDL3L_DestroyProperties(SDL3L_PropertiesID props);

/// Each setter replaces the property `name` (of any kind) of `props`; false
/// with the error set when the set is unknown or the name null. A string is
/// copied; a null pointer or string removes the property.
SDL3L_EXTERN_C bool SDL3L_SetPointerProperty(SDL3L_PropertiesID props, const char *name,
                                             void *value);
SDL3L_EXTERN_C bool SDL3L_SetStringProperty(SDL3L_PropertiesID props, const char *name,
                                            const char *value);
SDL3L_EXTERN_C bool SDL3L_SetNumberProperty(SDL3L_PropertiesID props, const char *name,
                                            Sint64 value);
SDL3L_EXTERN_C bool SDL3L_SetBooleanProperty(SDL3L_PropertiesID props, const char *name,
                                             bool value);

/// Each getter answers `default_value` when the property is missing or of
/// another kind. A string stays valid until the property changes.
SDL3L_EXTERN_C void *SDL3L_GetPointerProperty(SDL3L_PropertiesID props, const char *name,
                                              void *default_value);
SDL3L_EXTERN_C const char *SDL3L_GetStringProperty(SDL3L_PropertiesID props, const char *name,
                                                   const char *default_value);
SDL3L_EXTERN_C Sint64 SDL3L_GetNumberProperty(SDL3L_PropertiesID props, const char *name,
                                              Sint64 default_value);
SDL3L_EXTERN_C bool SDL3L_GetBooleanProperty(SDL3L_PropertiesID props, const char *name,
                                             bool default_value);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_PropertiesID SDL_PropertiesID;
#define SDL_CreateProperties SDL3L_CreateProperties
#define SDL_DestroyProperties SDL3L_DestroyProperties
#define SDL_SetPointerProperty SDL3L_SetPointerProperty
#define SDL_SetStringProperty SDL3L_SetStringProperty
#define SDL_SetNumberProperty SDL3L_SetNumberProperty
#define SDL_SetBooleanProperty SDL3L_SetBooleanProperty
#define SDL_GetPointerProperty SDL3L_GetPointerProperty
#define SDL_GetStringProperty SDL3L_GetStringProperty
#define SDL_GetNumberProperty SDL3L_GetNumberProperty
#define SDL_GetBooleanProperty SDL3L_GetBooleanProperty
#endif
