// HD sprite atlases. Every atlas is a grid of 68 x 68 cells (a 64 x 64
// picture with a 2-pixel border) with an HD half and a reference half, the
// console-resolution look the fragment program compares against; all of
// them share one 16320 x 8160 texture of 240 x 120 cells.
#include "platform/hd_image.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_sprite_atlas.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/renderers/software/software.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sprite_atlas_internal.h"
#include "lumo/lumo_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Loads HD sprite atlases into one shared GPU texture and picks the cell that later primitives
// draw with. A load reads the image, checks its shape, prepares each cell's HD and reference block
// on the CPU, uploads both and records the atlas in s_reg. A select looks the id up there and
// hands the result to GpuPrim_SelectAtlas. Cells are given out in load order and no atlas can be
// dropped alone: a reset or a release forgets them all. In software mode nothing is loaded and
// only the mode is passed on.
constexpr int kCell = 68, kColumns = 240, kRows = 120, kCells = kColumns * kRows;
constexpr int kTextureW = kColumns * kCell, kTextureH = kRows * kCell; // 16320 x 8160
constexpr int kMaxAtlases = 512;

// Cells count row by row from first_cell in the shared grid: cell 5 of an atlas whose first_cell
// is 32 is shared cell 37. Both matte flags stay false unless some cell of the atlas is
// translucent.
struct SpriteAtlas {
    uint64_t id;
    uint32_t columns, rows, first_cell;
    bool translucent, static_matte, selective_matte;
};

struct AtlasRegistry {
    SpriteAtlas atlases[kMaxAtlases];
    int count;
    // Next free shared cell. It moves on only after an upload has been recorded, and goes back to
    // 0 when all atlases are forgotten.
    int cells_used;
    size_t cached_bytes;
    uint8_t cell_alpha[kCells]; // bit 0 not fully opaque, bit 1 selective matte
    bool enabled = true;
    SDL_GPUTexture *texture;
    SDL_GPUSampler *sampler;
};
AtlasRegistry s_reg;

// A dot before the last slash belongs to a directory name: "a.b/c" stays whole, while "a.b/c.png"
// becomes "a.b/c".
std::string WithoutExtension(const std::string &path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash)
               ? path
               : path.substr(0, dot);
}

bool IsWebp(const std::string &path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".webp";
}

// The HD half stacked over its ".ref.png" reference half: 1 done, -1 refused.
int StackWebp(const std::string &path, HdImage *image)
{
    const std::string reference_path = WithoutExtension(path) + ".ref.png";
    if (reference_path.size() > 4095) return -1;
    HdImage reference;
    if (!LoadHdImage(reference_path.c_str(), &reference)) return -1;
    // Both pictures need the same size and whole cells. The 8192 limit keeps the stacked height
    // within the 16384 that the loader accepts.
    if (reference.width != image->width || reference.height != image->height ||
        image->height > 8192 || image->width % kCell != 0 || image->height % kCell != 0)
        return -1;
    // Rows follow each other without gaps, so appending the reference pixels places that picture
    // directly below the HD one.
    image->rgba.insert(image->rgba.end(), reference.rgba.begin(), reference.rgba.end());
    image->height *= 2;
    return 1;
}

struct Matte {
    bool all;
    std::vector<uint8_t> bits; // selective: one bit per cell
};

// The optional "-matte.bin" beside the atlas; anything malformed is no matte.
Matte ReadMatte(const std::string &path, int cells)
{
    Matte matte = {false, {}};
    FILE *f = lumo_fopen_regular((WithoutExtension(path) + "-matte.bin").c_str(), nullptr);
    if (!f) return matte;
    const size_t n = size_t(cells + 7) / 8;
    // The extra byte exposes a file that is too long: 12 cells need 4 + 2 bytes, and a longer file
    // reads 7 and matches neither form.
    std::vector<uint8_t> bytes(4 + n + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got == 4 && std::memcmp(bytes.data(), "VQM1", 4) == 0) {
        matte.all = true;
    } else if (got == 4 + n && std::memcmp(bytes.data(), "VQM2", 4) == 0) {
        bool any = false, beyond = false;
        for (int bit = 0; bit < int(n) * 8; ++bit) {
            const bool set = (bytes[4 + size_t(bit / 8)] >> (bit % 8)) & 1;
            any = any || (set && bit < cells);
            beyond = beyond || (set && bit >= cells);
        }
        // A map with no cell set, or with a padding bit set past the last cell, is dropped whole.
        // With 12 cells, bits 12 to 15 must be clear.
        if (any && !beyond) matte.bits.assign(bytes.begin() + 4, bytes.begin() + 4 + long(n));
    }
    return matte;
}

bool MatteBit(const Matte &matte, int cell)
{
    // The lowest bit comes first: cell 10 is bit 2 of byte 1. An empty vector means no selective
    // matte, so it must be tested before indexing.
    return !matte.bits.empty() && ((matte.bits[size_t(cell / 8)] >> (cell % 8)) & 1);
}

// One 68 x 68 block of the image into `out` (row stride 68 pixels).
void CopyBlock(const HdImage &image, int x0, int y0, uint8_t *out)
{
    for (int y = 0; y < kCell; ++y)
        std::memcpy(out + size_t(y) * kCell * 4,
                    &image.rgba[(size_t(y0 + y) * image.width + size_t(x0)) * 4], kCell * 4);
}

// Transparent pixels take the colour of the nearest opaque one along rows,
// then columns, so linear filtering never reaches black; alpha stays.
void Bleed(uint8_t *block)
{
    std::vector<uint8_t> filled(kCell * kCell);
    for (int i = 0; i < kCell * kCell; ++i)
        filled[size_t(i)] = block[4 * i + 3] != 0;
    // A filled pixel counts as opaque from then on, so colour travels across a whole gap in one
    // pass. Only the three colour bytes are copied.
    auto pass = [&](int start, int step, int count, int stride, int lines) {
        for (int line = 0; line < lines; ++line) {
            int last = -1;
            for (int k = 0; k < count; ++k) {
                const int at = start + line * stride + k * step;
                if (filled[size_t(at)]) {
                    last = at;
                } else if (last >= 0) {
                    std::memcpy(block + 4 * at, block + 4 * last, 3);
                    filled[size_t(at)] = 1;
                    last = at;
                }
            }
        }
    };
    // The order decides which colour wins: a gap between two opaque pixels of a row takes the left
    // one, and the second pass only reaches pixels before the row's first opaque one. Rows with no
    // opaque pixel are left to the column passes. A fully transparent block stays unchanged.
    pass(0, 1, kCell, kCell, kCell);                    // rows, left to right
    pass(kCell - 1, -1, kCell, kCell, kCell);           // rows, right to left
    pass(0, kCell, kCell, 1, kCell);                    // columns, top to bottom
    pass((kCell - 1) * kCell, -kCell, kCell, 1, kCell); // columns, bottom to top
}

// The reference block of a matted cell: every pixel's alpha names the coarse
// 4 x 4 cell whose native texel it stands for, spread from the set cells.
void WriteMatte(uint8_t *block)
{
    int index[16][16];
    // Each coarse cell enters the queue at most once, either as set or when first reached, so 256
    // entries are enough.
    int queue[256], head = 0, tail = 0;
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 16; ++k) {
            // Coarse cell r covers pixels 2 + 4r to 5 + 4r after the border, and the sample is its
            // third pixel. Cell (1, 2) is read at y 8, x 12. A colour channel above 4 makes it
            // set.
            const uint8_t *p = block + (size_t(4 + 4 * r) * kCell + size_t(4 + 4 * k)) * 4;
            const bool set = p[0] > 4 || p[1] > 4 || p[2] > 4;
            index[r][k] = set ? r * 16 + k : -1;
            if (set) queue[tail++] = r * 16 + k;
        }
    const bool any = tail > 0;
    // Breadth-first spread from all set cells at once, so an unset cell takes the index of a
    // nearest set one in horizontal and vertical steps. One set cell is enough to reach the whole
    // grid, so no -1 is left to be written as alpha.
    while (head < tail) {
        const int at = queue[head++], r = at / 16, k = at % 16;
        const int near[4][2] = {{r - 1, k}, {r + 1, k}, {r, k - 1}, {r, k + 1}};
        for (const auto &n : near)
            if (n[0] >= 0 && n[0] < 16 && n[1] >= 0 && n[1] < 16 && index[n[0]][n[1]] < 0) {
                index[n[0]][n[1]] = index[r][k];
                queue[tail++] = n[0] * 16 + n[1];
            }
    }
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            // The border joins the outermost coarse cells: pixels 0 and 1 clamp to 0, pixels 66
            // and 67 to 15. Pixel x 10, y 7 gives k 2 and r 1, so its alpha is 18 if that cell is
            // set.
            const int r = y < 2 ? 0 : std::min(15, (y - 2) / 4);
            const int k = x < 2 ? 0 : std::min(15, (x - 2) / 4);
            block[(size_t(y) * kCell + size_t(x)) * 4 + 3] = uint8_t(any ? index[r][k] : 0);
        }
}

bool EnsureTexture(void)
{
    // Created at the first upload and then kept. If only the sampler fails, the texture stays and
    // the next load tries the sampler again.
    if (!s_reg.texture)
        s_reg.texture = NewGpuTexture(kTextureW, kTextureH, SDL_GPU_TEXTUREUSAGE_SAMPLER);
    if (s_reg.texture && !s_reg.sampler) {
        SDL_GPUSamplerCreateInfo info = {};
        info.min_filter = info.mag_filter = SDL_GPU_FILTER_LINEAR;
        info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
        info.address_mode_u = info.address_mode_v = info.address_mode_w =
            SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        s_reg.sampler = SDL_CreateGPUSampler(g_Platform.device, &info);
    }
    return s_reg.texture && s_reg.sampler;
}

// Uploads every cell's two blocks and records the atlas: 1, or -1.
int Upload(uint64_t id, const std::string &path, const HdImage &image)
{
    const int columns = image.width / kCell, rows = image.height / (2 * kCell);
    const int cells = columns * rows;
    if (!EnsureTexture()) return -1;
    // Fits 32 bits because the loader limits the image to 1088 x 16384, about 71 million bytes.
    const uint32_t bytes = uint32_t(image.width) * uint32_t(image.height) * 4;
    const SDL_GPUTransferBufferCreateInfo info = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, bytes, 0};
    SDL_GPUTransferBuffer *buffer = SDL_CreateGPUTransferBuffer(g_Platform.device, &info);
    if (!buffer) return -1;
    auto *map = static_cast<uint8_t *>(SDL_MapGPUTransferBuffer(g_Platform.device, buffer, false));
    if (!map) {
        SDL_ReleaseGPUTransferBuffer(g_Platform.device, buffer);
        return -1;
    }
    const Matte matte = ReadMatte(path, cells);
    bool translucent = false;
    const size_t block_bytes = size_t(kCell) * kCell * 4;
    std::vector<uint8_t> alpha(static_cast<size_t>(cells));
    for (int c = 0; c < cells; ++c) {
        // The buffer holds block pairs, not image rows: the HD block of cell c starts at 2c blocks
        // of 18496 bytes, with its reference block right behind it.
        uint8_t *hd = map + 2 * size_t(c) * block_bytes, *ref = hd + block_bytes;
        const int x0 = (c % columns) * kCell, y0 = (c / columns) * kCell;
        CopyBlock(image, x0, y0, hd);
        CopyBlock(image, x0, y0 + image.height / 2, ref);
        bool cell_translucent = false;
        for (size_t i = 3; i < block_bytes; i += 4)
            cell_translucent = cell_translucent || hd[i] < 255;
        Bleed(hd);
        translucent = translucent || cell_translucent;
        alpha[size_t(c)] = uint8_t((cell_translucent ? 1 : 0) | (MatteBit(matte, c) ? 2 : 0));
        // Only the alpha of the reference block is replaced; its colours are still uploaded.
        if (matte.all || MatteBit(matte, c)) WriteMatte(ref);
    }
    SDL_UnmapGPUTransferBuffer(g_Platform.device, buffer);
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    SDL_GPUCopyPass *copy = cmd ? SDL_BeginGPUCopyPass(cmd) : nullptr;
    if (!copy) {
        SDL_ReleaseGPUTransferBuffer(g_Platform.device, buffer);
        return -1;
    }
    for (int c = 0; c < cells; ++c) {
        // The same number that a select forms from first_cell and the cell, so cells_used must not
        // move before the atlas is recorded.
        const int g = s_reg.cells_used + c;
        for (int half = 0; half < 2; ++half) {
            const SDL_GPUTextureTransferInfo src = {
                buffer, uint32_t((2 * size_t(c) + size_t(half)) * block_bytes), kCell, kCell};
            // Shared cell 241 is column 1, row 1: its HD block goes to x 68, y 68 and its
            // reference block 4080 pixels lower, to y 4148.
            const SDL_GPUTextureRegion dst = {s_reg.texture,
                                              0,
                                              0,
                                              Uint32((g % kColumns) * kCell),
                                              Uint32((g / kColumns) * kCell + half * kTextureH / 2),
                                              0,
                                              kCell,
                                              kCell,
                                              1};
            // No cycling: it could swap in fresh storage for the texture and lose the atlases
            // already uploaded.
            SDL_UploadToGPUTexture(copy, &src, &dst, false);
        }
    }
    SDL_EndGPUCopyPass(copy);
    // SDL delays the actual freeing until the recorded copies no longer need the buffer.
    SDL_ReleaseGPUTransferBuffer(g_Platform.device, buffer);

    // Recorded last, so a failure above leaves the registry as it was and the same id can be
    // loaded again.
    SpriteAtlas &a = s_reg.atlases[s_reg.count++];
    a.id = id;
    a.columns = uint32_t(columns), a.rows = uint32_t(rows);
    a.first_cell = uint32_t(s_reg.cells_used);
    a.translucent = translucent;
    a.static_matte = translucent && matte.all;
    a.selective_matte = translucent && !matte.bits.empty();
    std::memcpy(&s_reg.cell_alpha[s_reg.cells_used], alpha.data(), alpha.size());
    s_reg.cells_used += cells;
    s_reg.cached_bytes += size_t(bytes);
    LUMO_LOGI("HD sprite atlas %016llx: %dx%d (%zu MiB cached)", (unsigned long long)id,
              image.width, image.height, s_reg.cached_bytes / 1048576);
    return 1;
}

} // namespace

bool SpriteAtlas_Enabled(void)
{
    return s_reg.enabled;
}

SDL_GPUTexture *SpriteAtlas_Texture(void)
{
    return s_reg.texture;
}

SDL_GPUSampler *SpriteAtlas_Sampler(void)
{
    return s_reg.sampler;
}

void SpriteAtlas_Release(void)
{
    ReleaseGpuTexture(&s_reg.texture);
    if (s_reg.sampler && g_Platform.device) SDL_ReleaseGPUSampler(g_Platform.device, s_reg.sampler);
    s_reg.sampler = nullptr;
    s_reg.count = 0;
    s_reg.cells_used = 0;
    s_reg.cached_bytes = 0;
}

void Lumo_GpuSetSpriteAtlasesEnabled(int on)
{
    // Buffered primitives are flushed before the switch changes, and only when it really changes.
    if ((on != 0) != s_reg.enabled && g_Platform.device && g_Platform.initialised)
        Renderer_Ops()->FlushBuffer();
    s_reg.enabled = on != 0;
}

int Lumo_GpuGetSpriteAtlasesEnabled(void)
{
    return s_reg.enabled ? 1 : 0;
}

// Returns 1 when the atlas is loaded, 0 when atlases are unavailable or the image cannot be read,
// and -1 when it is refused or the upload fails. An id already loaded returns 1 without looking at
// the path. Id 0 is not accepted.
int Lumo_GpuLoadSpriteAtlas(uint64_t id, const char *path)
{
    if (g_Platform.software_mode || !path || id == 0 || g_Platform.gpu_stopped ||
        !g_Platform.device)
        return 0;
    for (int i = 0; i < s_reg.count; ++i)
        if (s_reg.atlases[i].id == id) return 1;
    HdImage image;
    if (!LoadHdImage(path, &image)) return 0;
    // Other formats must already contain both halves, one above the other.
    if (IsWebp(path) && StackWebp(path, &image) < 0) return -1;
    const int w = image.width, h = image.height;
    // The height counts both halves, hence multiples of 136, and the width allows up to 16
    // columns. A 1088 x 272 image has 16 columns and 2 rows, so 32 cells.
    const bool valid = w >= 1 && h >= 1 && w % kCell == 0 && w <= 1088 && h % (2 * kCell) == 0 &&
                       h <= 16384 && s_reg.count < kMaxAtlases &&
                       (w / kCell) * (h / (2 * kCell)) <= kCells - s_reg.cells_used;
    if (!valid) {
        LUMO_LOGW("Invalid or over-budget HD sprite atlas: %s", path);
        return -1;
    }
    return Upload(id, path, image);
}

void Lumo_GpuSelectSpriteAtlas(uint64_t id, uint32_t word)
{
    // Bits 0 to 21 of the word are the cell and bits 22 to 23 the mode: 0x800005 is mode 2, cell
    // 5. Atlas -1 stands unless a match is found, but the mode is passed on either way.
    GpuAtlasSelection sel = {-1, 0, int((word >> 22) & 3), 0, 0};
    const uint32_t cell = word & 0x3FFFFF;
    if (g_Platform.software_mode) {
        // No atlas is ever loaded here; only the mode reaches the rasteriser.
        SoftwareRasterizer_SelectSprite(sel.mode);
        return;
    }
    for (int i = 0; i < s_reg.count; ++i) {
        const SpriteAtlas &a = s_reg.atlases[i];
        // A cell beyond the atlas counts as no match, which also keeps the cell_alpha index inside
        // this atlas's range.
        if (a.id != id || a.columns * a.rows <= cell) continue;
        const uint8_t bits = s_reg.cell_alpha[a.first_cell + cell];
        sel.atlas = i;
        sel.cell = int(cell);
        sel.first_cell = int(a.first_cell);
        // Bit 0 marks a translucent cell, bit 1 a matte in effect. A static matte covers each cell
        // of its atlas, a selective one only cells whose own bit is set.
        sel.flags = (bits & 1) | ((a.static_matte || (a.selective_matte && (bits & 2))) ? 2 : 0);
        break;
    }
    GpuPrim_SelectAtlas(sel);
}

void Lumo_GpuResetSpriteAtlases(void)
{
    if (g_Platform.software_mode) {
        uint64_t hd = 0, native = 0;
        SoftwareRasterizer_MaterialCoverage(&hd, &native);
        LUMO_LOGI("CPU fieldHD requested=%d coverage_hd=%llu coverage_native=%llu",
                  s_reg.enabled ? 1 : 0, static_cast<unsigned long long>(hd),
                  static_cast<unsigned long long>(native));
        SoftwareRasterizer_InvalidateMaterial();
        SoftwareRasterizer_SelectSprite(0);
        return;
    }
    if (!g_Platform.device) return;
    Renderer_Ops()->FlushBuffer();
    // If this fails, the registry stays as it is. The texture is kept on success, and later loads
    // overwrite it from cell 0.
    if (!RetireGpu()) return;
    s_reg.count = 0;
    s_reg.cells_used = 0;
    s_reg.cached_bytes = 0;
    // Drops the current selection, whose atlas index no longer refers to a recorded atlas.
    GpuPrim_SelectAtlas({-1, 0, 0, 0, 0});
}
