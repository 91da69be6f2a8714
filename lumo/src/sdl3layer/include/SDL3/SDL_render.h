#pragma once

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_video.h>

// The 2D renderer subset: one renderer per window, streaming textures of
// 32-bit pixels, blended copies and presentation. Both libraries name these
// structs SDL_Renderer and SDL_Texture, so the pointers pass through unchanged.
struct SDL_Renderer;
struct SDL_Texture;

typedef Uint32 SDL3L_BlendMode;
#define SDL3L_BLENDMODE_NONE 0x00000000u
#define SDL3L_BLENDMODE_BLEND 0x00000001u
#define SDL3L_BLENDMODE_BLEND_PREMULTIPLIED 0x00000010u

typedef enum SDL3L_TextureAccess {
    SDL3L_TEXTUREACCESS_STATIC,
    SDL3L_TEXTUREACCESS_STREAMING,
    SDL3L_TEXTUREACCESS_TARGET
} SDL3L_TextureAccess;

/// `name` null: the default driver. Null on failure (see SDL_GetError).
SDL3L_EXTERN_C struct SDL_Renderer *SDL3L_CreateRenderer(struct SDL_Window *window,
                                                         const char *name);
SDL3L_EXTERN_C void SDL3L_DestroyRenderer(struct SDL_Renderer *renderer);
/// Formats: SDL_PIXELFORMAT_RGBA32 (bytes R, G, B, A) and ARGB8888.
SDL3L_EXTERN_C struct SDL_Texture *SDL3L_CreateTexture(struct SDL_Renderer *renderer,
                                                       SDL3L_PixelFormat format,
                                                       SDL3L_TextureAccess access, int w, int h);
SDL3L_EXTERN_C void SDL3L_DestroyTexture(struct SDL_Texture *texture);
/// `rect` null: the whole texture; `pitch` bytes between rows of `pixels`.
SDL3L_EXTERN_C bool SDL3L_UpdateTexture(struct SDL_Texture *texture, const SDL3L_Rect *rect,
                                        const void *pixels, int pitch);
SDL3L_EXTERN_C bool SDL3L_SetTextureBlendMode(struct SDL_Texture *texture,
                                              SDL3L_BlendMode blendMode);
SDL3L_EXTERN_C bool SDL3L_SetRenderDrawColor(struct SDL_Renderer *renderer, Uint8 r, Uint8 g,
                                             Uint8 b, Uint8 a);
SDL3L_EXTERN_C bool SDL3L_RenderClear(struct SDL_Renderer *renderer);
/// Copies `srcrect` (null: all) of the texture into `dstrect` (null: the whole target).
SDL3L_EXTERN_C bool SDL3L_RenderTexture(struct SDL_Renderer *renderer, struct SDL_Texture *texture,
                                        const SDL3L_FRect *srcrect, const SDL3L_FRect *dstrect);
SDL3L_EXTERN_C bool SDL3L_RenderPresent(struct SDL_Renderer *renderer);
/// Reads back `rect` (null: all) of the current target as RGBA32 rows of
/// `pitch` bytes (tests).
SDL3L_EXTERN_C bool SDL3L_RenderReadPixelsRGBA(struct SDL_Renderer *renderer,
                                               const SDL3L_Rect *rect, void *pixels, int pitch);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_BlendMode SDL_BlendMode;
typedef SDL3L_TextureAccess SDL_TextureAccess;
#define SDL_BLENDMODE_NONE SDL3L_BLENDMODE_NONE
#define SDL_BLENDMODE_BLEND SDL3L_BLENDMODE_BLEND
#define SDL_BLENDMODE_BLEND_PREMULTIPLIED SDL3L_BLENDMODE_BLEND_PREMULTIPLIED
#define SDL_TEXTUREACCESS_STATIC SDL3L_TEXTUREACCESS_STATIC
#define SDL_TEXTUREACCESS_STREAMING SDL3L_TEXTUREACCESS_STREAMING
#define SDL_TEXTUREACCESS_TARGET SDL3L_TEXTUREACCESS_TARGET
#define SDL_CreateRenderer SDL3L_CreateRenderer
#define SDL_DestroyRenderer SDL3L_DestroyRenderer
#define SDL_CreateTexture SDL3L_CreateTexture
#define SDL_DestroyTexture SDL3L_DestroyTexture
#define SDL_UpdateTexture SDL3L_UpdateTexture
#define SDL_SetTextureBlendMode SDL3L_SetTextureBlendMode
#define SDL_SetRenderDrawColor SDL3L_SetRenderDrawColor
#define SDL_RenderClear SDL3L_RenderClear
#define SDL_RenderTexture SDL3L_RenderTexture
#define SDL_RenderPresent SDL3L_RenderPresent
#endif
