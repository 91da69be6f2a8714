// The 2D renderer over SDL2's. SDL3 reports success as true; SDL2 as 0.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_render.h>

namespace
{

// Forwards 2D drawing to SDL2, converting rectangles, blend modes and access kinds to SDL2's own
// types on the way. Renderers and textures are SDL2's own objects, handed out without a wrapper.
// Most calls turn SDL2's 0 for success into true and leave its error text for the caller.
SDL_BlendMode Sdl2Blend(SDL3L_BlendMode mode)
{
    if (mode == SDL3L_BLENDMODE_BLEND) return SDL_BLENDMODE_BLEND;
    // The source colour is already multiplied by its alpha, so it is added in full and only the
    // destination is scaled. Source 100 with alpha 128 over destination 200 gives 100 + 200 *
    // 127/255, about 200.
    if (mode == SDL3L_BLENDMODE_BLEND_PREMULTIPLIED)
        return SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // A mode not named above draws without blending.
    return SDL_BLENDMODE_NONE;
}

} // namespace

extern "C" SDL_Renderer *SDL3L_CreateRenderer(SDL_Window *window, const char *name)
{
    if (!window) {
        SDL_InvalidParamError("window");
        return nullptr;
    }
    // SDL2 takes -1 to mean the first driver that suits, which is what a null name asks for.
    int index = -1;
    if (name) {
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, name) == 0)
                index = i;
        }
        // A requested driver that isn't found is an error, not a reason to fall back to another.
        if (index < 0) {
            SDL_SetError("Couldn't find matching render driver");
            return nullptr;
        }
    }
    return SDL_CreateRenderer(window, index, 0);
}

extern "C" void SDL3L_DestroyRenderer(SDL_Renderer *renderer)
{
    if (renderer) SDL_DestroyRenderer(renderer);
}

extern "C" SDL_Texture *SDL3L_CreateTexture(SDL_Renderer *renderer, SDL3L_PixelFormat format,
                                            SDL3L_TextureAccess access, int w, int h)
{
    // Both libraries give these two formats the same values.
    if (format != SDL3L_PIXELFORMAT_ABGR8888 && format != SDL3L_PIXELFORMAT_ARGB8888) {
        SDL_SetError("Unsupported texture format");
        return nullptr;
    }
    // Any access other than streaming or target is created as static.
    const int sdl2_access = access == SDL3L_TEXTUREACCESS_STREAMING ? SDL_TEXTUREACCESS_STREAMING
                            : access == SDL3L_TEXTUREACCESS_TARGET  ? SDL_TEXTUREACCESS_TARGET
                                                                    : SDL_TEXTUREACCESS_STATIC;
    return SDL_CreateTexture(renderer, format, sdl2_access, w, h);
}

extern "C" void SDL3L_DestroyTexture(SDL_Texture *texture)
{
    if (texture) SDL_DestroyTexture(texture);
}

extern "C" bool SDL3L_UpdateTexture(SDL_Texture *texture, const SDL3L_Rect *rect,
                                    const void *pixels, int pitch)
{
    SDL_Rect r;
    // r is filled only when there is a rectangle; without one, null is passed on and the whole
    // texture is updated.
    if (rect) r = {rect->x, rect->y, rect->w, rect->h};
    return SDL_UpdateTexture(texture, rect ? &r : nullptr, pixels, pitch) == 0;
}

extern "C" bool SDL3L_SetTextureBlendMode(SDL_Texture *texture, SDL3L_BlendMode blendMode)
{
    return SDL_SetTextureBlendMode(texture, Sdl2Blend(blendMode)) == 0;
}

extern "C" bool SDL3L_SetRenderDrawColor(SDL_Renderer *renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    return SDL_SetRenderDrawColor(renderer, r, g, b, a) == 0;
}

extern "C" bool SDL3L_RenderClear(SDL_Renderer *renderer)
{
    return SDL_RenderClear(renderer) == 0;
}

extern "C" bool SDL3L_RenderTexture(SDL_Renderer *renderer, SDL_Texture *texture,
                                    const SDL3L_FRect *srcrect, const SDL3L_FRect *dstrect)
{
    SDL_Rect source;
    // SDL2 takes the source in whole pixels, so fractions are cut off: an x of 10.75 becomes 10.
    // The destination keeps its fractions.
    if (srcrect) source = {int(srcrect->x), int(srcrect->y), int(srcrect->w), int(srcrect->h)};
    SDL_FRect target;
    if (dstrect) target = {dstrect->x, dstrect->y, dstrect->w, dstrect->h};
    return SDL_RenderCopyF(renderer, texture, srcrect ? &source : nullptr,
                           dstrect ? &target : nullptr) == 0;
}

extern "C" bool SDL3L_RenderPresent(SDL_Renderer *renderer)
{
    // SDL2's present returns nothing, so a missing renderer is the one failure that can be
    // reported.
    if (!renderer) return false;
    SDL_RenderPresent(renderer);
    return true;
}

extern "C" bool SDL3L_RenderReadPixelsRGBA(SDL_Renderer *renderer, const SDL3L_Rect *rect,
                                           void *pixels, int pitch)
{
    SDL_Rect r;
    if (rect) r = {rect->x, rect->y, rect->w, rect->h};
    // SDL2 converts to this format whatever the target uses. It is a packed format with red in the
    // lowest bits, so on a little-endian machine the bytes lie in memory as R, G, B, A.
    return SDL_RenderReadPixels(renderer, rect ? &r : nullptr, SDL_PIXELFORMAT_ABGR8888, pixels,
                                pitch) == 0;
}
