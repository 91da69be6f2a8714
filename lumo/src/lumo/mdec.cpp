// Software movie decoder: run-length coded macroblocks to 4-, 8-, 15- and
// 24-bit pixels, decoded whole on input into a growing output buffer.
#include "lumo/mdec.h"
#include "lumo/kernel.h"
#include "lumo/mdec_internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

// Intra quantiser matrix in zig-zag order, DC entry 2.
static const uint8_t kDefaultQuant[64] = {
    2,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27, 27, 27, 26, 26, 26, 26,
    27, 27, 27, 29, 29, 29, 34, 34, 34, 29, 29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38,
    37, 35, 35, 34, 35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83};

// The command is the top three bits of a command word. The depth is bits 27 and 28 of a decode
// command and also indexes the block sizes in Decode.
enum {
    MDEC_CMD_DECODE = 1,
    MDEC_CMD_QUANT = 2,
    MDEC_CMD_IDCT = 3,
    MDEC_DEPTH_4 = 0,
    MDEC_DEPTH_8 = 1,
    MDEC_DEPTH_24 = 2,
    MDEC_DEPTH_15 = 3,
};

/// Decoder state; game thread only.
struct MdecState {
    // Entries are in scan order, matching the run position k in Mdec_ReadBlock, not the row and
    // column order of the block.
    uint8_t iq_y[64];
    uint8_t iq_c[64];
    int16_t dct[64]; // [k][n]: frequency k, sample n
    uint8_t *out;    // allocated on first use, grown, never freed
    // Byte counts with read <= write <= capacity. Each decode command rewinds write and read but
    // keeps the allocation.
    uint64_t capacity, write, read;
    uint32_t command;
    // 0 or -1. A failure sticks, and MDEC_out refuses to copy, until the next MDEC_in or a valid
    // reset clears it.
    int32_t status;
};

// Starts zeroed, so both quantiser tables and the transform matrix are all zero until a mode 0
// reset or table commands fill them.
static MdecState s_mdec;

// Row k of dct holds a cosine scaled by 32768. Row 0 is divided by the square root of 2, giving
// floor(23170.47) = 23170. The largest entry is 32138, so the cast to int16_t cannot overflow.
DecDctEnv *DecDCTGetEnv(DecDctEnv *env)
{
    std::memcpy(env->iq_y, kDefaultQuant, 64);
    std::memcpy(env->iq_c, kDefaultQuant, 64);
    for (int k = 0; k < 8; k++) {
        const double c = k == 0 ? 1.0 / std::numbers::sqrt2 : 1.0;
        for (int n = 0; n < 8; n++)
            env->dct[k * 8 + n] = (int16_t)std::floor(
                32768.0 * c * std::cos((2 * n + 1) * k * std::numbers::pi / 16.0));
    }
    return env;
}

// Mode 0 reloads the default tables, while mode 1 drops pending output and keeps the tables. Other
// modes change nothing but the status.
void MDEC_reset(int mode)
{
    if (mode != 0 && mode != 1) {
        s_mdec.status = -1;
        return;
    }
    s_mdec.write = s_mdec.read = 0;
    s_mdec.command = 0;
    s_mdec.status = 0;
    if (mode == 0) {
        DecDctEnv env;
        DecDCTGetEnv(&env);
        std::memcpy(s_mdec.iq_y, env.iq_y, 64);
        std::memcpy(s_mdec.iq_c, env.iq_c, 64);
        std::memcpy(s_mdec.dct, env.dct, sizeof s_mdec.dct);
    }
}

void DecDCTReset(int mode)
{
    if (mode == 0) {
        ResetCallback();
        MDEC_reset(0);
        return;
    }
    MDEC_reset(mode);
}

// --- Block decoding ---

static int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}
static int32_t Signed10(uint32_t v)
{
    // Sign-extends ten bits: 0x1FF gives 511, 0x200 gives -512 and 0x3FF gives -1.
    return (int32_t)((v & 0x3FF) ^ 0x200) - 0x200;
}
static uint32_t Half(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

// Returns 1 for a block, 0 when the input ends before one starts (block is then left untouched)
// and -1 when it ends inside one. The cursor moves in all three cases.
int Mdec_ReadBlock(const uint8_t **cursor, const uint8_t *end, int32_t block[64],
                   const uint8_t table[64])
{
    const uint8_t *p = *cursor;
    // 0xFE00 is both padding and the end word the previous block left unread, so both are skipped
    // here.
    while (end - p >= 2 && Half(p) == 0xFE00)
        p += 2;
    if (end - p < 2) {
        *cursor = p;
        return 0;
    }
    std::memset(block, 0, 64 * sizeof block[0]);
    const uint32_t first = Half(p);
    p += 2;
    const int32_t q = (int32_t)(first >> 10);
    const int32_t dc = Signed10(first);
    // A scale of 0 marks unquantised data: ten signed bits doubled stay within -1024..1022 and
    // need no clamp.
    block[0] = q == 0 ? dc * 2 : Clamp(dc * table[0], -1024, 1023);
    int k = 0;
    for (;;) {
        if (end - p < 2) {
            *cursor = p;
            return -1;
        }
        const uint32_t word = Half(p);
        // The top six bits count the zeros to skip. From k = 0, word 0x0805 skips two and puts
        // coefficient 5 at k = 3. With q = 4 and table[3] = 19 that becomes (4 * 19 * 5 + 4) >> 3
        // = 48.
        k += (int)(word >> 10) + 1;
        if (k > 63) break; // the end word stays for the next block
        p += 2;
        const int32_t coef = Signed10(word);
        if (q == 0)
            block[k] = coef * 2;
        else
            block[g_mdec_scan[k]] = Clamp((q * table[k] * coef + 4) >> 3, -1024, 1023);
        // A block filled to its last coefficient needs no end word.
        if (k == 63) break;
    }
    *cursor = p;
    return 1;
}

// One 8-point pass down the columns of `in`, written transposed to `out`.
static void IdctPass(const int32_t in[64], int32_t out[64])
{
    for (int col = 0; col < 8; col++) {
        for (int n = 0; n < 8; n++) {
            int64_t sum = 0;
            for (int k = 0; k < 8; k++)
                sum += (int64_t)(s_mdec.dct[k * 8 + n] >> 3) * in[k * 8 + col];
            // The matrix is scaled by 4096 after the shift, so dividing by 8192 halves each pass.
            // A lone DC of 200 becomes 71 after the first pass and 25 after the second, about an
            // eighth.
            out[col * 8 + n] = (int32_t)((sum + 4095) >> 13);
        }
    }
}

// Works in place. Each pass transposes, so two passes restore the row and column order. The final
// step wraps to nine signed bits instead of saturating: 256 becomes -256.
void Mdec_Idct(int32_t block[64])
{
    int32_t tmp[64];
    IdctPass(block, tmp);
    IdctPass(tmp, block);
    for (int i = 0; i < 64; i++)
        block[i] = (int32_t)((block[i] & 0x1FF) ^ 0x100) - 0x100;
}

// Reads and transforms one block: the result of Mdec_ReadBlock.
static int DecodeBlock(const uint8_t **cursor, const uint8_t *end, int32_t block[64],
                       const uint8_t table[64])
{
    const int r = Mdec_ReadBlock(cursor, end, block, table);
    if (r == 1) Mdec_Idct(block);
    return r;
}

// --- Output ---

static uint8_t *Reserve(uint64_t bytes)
{
    MdecState &m = s_mdec;
    // Growing may move the buffer, so a returned pointer holds until the next call. On failure the
    // old buffer and write stay as they were.
    if (m.capacity - m.write < bytes) {
        const uint64_t need = m.write + bytes;
        uint64_t cap = m.capacity ? m.capacity * 2 : 4096;
        if (cap < need) cap = need;
        void *grown = std::realloc(m.out, (size_t)cap);
        if (!grown) return nullptr;
        m.out = (uint8_t *)grown;
        m.capacity = cap;
    }
    uint8_t *p = m.out + m.write;
    m.write += bytes;
    return p;
}

static void PutMono(const int32_t y[64], int depth, int is_signed, uint8_t *dst)
{
    for (int i = 0; i < 64; i++) {
        uint8_t b = (uint8_t)Clamp(y[i], -128, 127);
        // Flipping the top bit moves -128..127 to 0..255.
        if (!is_signed) b ^= 0x80;
        if (depth == MDEC_DEPTH_8) {
            dst[i] = b;
        } else if (i & 1) {
            dst[i / 2] |= (uint8_t)(b & 0xF0);
        } else {
            // The even pixel assigns the byte and clears its high nibble, so it must come before
            // the odd pixel that ORs into it.
            dst[i / 2] = (uint8_t)(b >> 4);
        }
    }
}

static uint32_t Five(int32_t channel, int is_signed)
{
    // Rounds eight bits to five. Channel 127 gives (252 + 4) >> 3 = 32, hence the limit of 31.
    uint32_t v = ((((uint32_t)(channel + 128) & 0xFF) & 0xFC) + 4) >> 3;
    if (v > 31) v = 31;
    return is_signed ? v ^ 0x10 : v;
}

// blocks: Cr, Cb, Y1..Y4.
static void PutColour(const int32_t blocks[6][64], int depth, uint32_t command, uint8_t *dst)
{
    const int is_signed = (command >> 26) & 1;
    const uint32_t mask = (command >> 25) & 1 ? 0x8000u : 0;
    for (int i = 0; i < 16; i++) {
        for (int j = 0; j < 16; j++) {
            // One chroma sample covers 2x2 pixels. Pixel i = 3, j = 10 takes chroma sample 13 and
            // luma sample 26 of blocks[3].
            const int32_t cr = blocks[0][(i / 2) * 8 + j / 2];
            const int32_t cb = blocks[1][(i / 2) * 8 + j / 2];
            const int32_t y = blocks[2 + (i / 8) * 2 + j / 8][(i % 8) * 8 + j % 8];
            // The factors are in 1/256, with 128 added to round: 359 is about 1.402.
            const int32_t rgb[3] = {
                Clamp(y + ((359 * cr + 128) >> 8), -128, 127),
                Clamp(y + ((128 - 183 * cr - 88 * cb) >> 8), -128, 127),
                Clamp(y + ((128 + 454 * cb) >> 8), -128, 127),
            };
            const int px = i * 16 + j;
            if (depth == MDEC_DEPTH_24) {
                for (int c = 0; c < 3; c++)
                    dst[px * 3 + c] = (uint8_t)((uint8_t)rgb[c] ^ (is_signed ? 0 : 0x80));
            } else {
                // Red takes the low five bits and blue bits 10 to 14.
                const uint32_t v = Five(rgb[0], is_signed) | Five(rgb[1], is_signed) << 5 |
                                   Five(rgb[2], is_signed) << 10 | mask;
                dst[px * 2] = (uint8_t)v;
                dst[px * 2 + 1] = (uint8_t)(v >> 8);
            }
        }
    }
}

// Decodes the stream into the output buffer; 0 or -1.
static int Decode(const uint8_t *p, const uint8_t *end, uint32_t command)
{
    // Bytes per 8x8 block at 4 and 8 bits, then per 16x16 macroblock at 24 and 15 bits.
    static const uint64_t kBytes[4] = {32, 64, 768, 512};
    const int depth = (int)((command >> 27) & 3);
    const int is_signed = (command >> 26) & 1;
    int32_t blocks[6][64];
    for (;;) {
        if (depth <= MDEC_DEPTH_8) {
            const int r = DecodeBlock(&p, end, blocks[0], s_mdec.iq_y);
            if (r <= 0) return r;
            uint8_t *dst = Reserve(kBytes[depth]);
            if (!dst) return -1;
            PutMono(blocks[0], depth, is_signed, dst);
            continue;
        }
        for (int b = 0; b < 6; b++) {
            const int r = DecodeBlock(&p, end, blocks[b], b < 2 ? s_mdec.iq_c : s_mdec.iq_y);
            // Input may end between macroblocks but not inside one. Space is reserved after all
            // six blocks decode, so a partial macroblock adds no output.
            if (r == 0 && b == 0) return 0;
            if (r <= 0) return -1;
        }
        uint8_t *dst = Reserve(kBytes[depth]);
        if (!dst) return -1;
        PutColour(blocks, depth, command, dst);
    }
}

// `words` counts the payload without the command word. The command finishes before the return. A
// case that breaks out of the switch sets the status to -1 and signals no completion.
void MDEC_in(const uint32_t *data, int words)
{
    MdecState &m = s_mdec;
    m.status = 0;
    if (!data || words < 0) {
        m.status = -1;
        return;
    }
    const uint32_t command = data[0];
    m.command = command;
    const uint8_t *payload = (const uint8_t *)(data + 1);
    switch (command >> 29) {
    case MDEC_CMD_IDCT:
        if (words < 32) break;
        for (int i = 0; i < 64; i++)
            m.dct[i] = (int16_t)(payload[2 * i] | payload[2 * i + 1] << 8);
        Lumo_DmaComplete(0);
        return;
    case MDEC_CMD_QUANT: {
        const int colour = command & 1;
        if (words < (colour ? 32 : 16)) break;
        std::memcpy(m.iq_y, payload, 64);
        if (colour) std::memcpy(m.iq_c, payload + 64, 64);
        Lumo_DmaComplete(0);
        return;
    }
    case MDEC_CMD_DECODE: {
        const uint32_t count = command & 0xFFFF;
        if ((uint32_t)words < count) break;
        // Output not yet read from the previous decode is discarded here.
        m.write = m.read = 0;
        if (Decode(payload, payload + 4 * (size_t)count, command) < 0) break;
        Lumo_DmaComplete(0);
        return;
    }
    default:
        Lumo_DmaComplete(0);
        return;
    }
    m.status = -1;
}

void MDEC_out(uint32_t *buffer, int words)
{
    MdecState &m = s_mdec;
    if (words == 0) return;
    const uint64_t bytes = (uint64_t)(uint32_t)words * 4;
    // A request for more than remains fails whole: nothing is copied and read stays put.
    if (!buffer || words < 0 || m.status != 0 || m.write - m.read < bytes) {
        m.status = -1;
        return;
    }
    std::memcpy(buffer, m.out + m.read, (size_t)bytes);
    m.read += bytes;
    Lumo_DmaComplete(1);
}

int MDEC_out_sync(void)
{
    return s_mdec.status;
}

// Rewrites the command word in the caller's buffer. Mode bit 0 clear sets bit 27, turning depth 2
// (24-bit) into 3 (15-bit). Mode bit 1 sets the top bit of each 15-bit pixel.
void DecDCTin(uint32_t *data, int mode, size_t words)
{
    if (!data || words == 0) return MDEC_in(nullptr, 0);
    const uint32_t word = data[0];
    uint32_t rewritten = word & ~((1u << 27) | (1u << 25));
    if (!(mode & 1)) rewritten |= 1u << 27;
    if (mode & 2) rewritten |= 1u << 25;
    data[0] = rewritten;
    // The count comes from the stream; the words after the command word are
    // what the caller's buffer holds, and MDEC_in refuses a count above them.
    const size_t count = word & 0xFFFF, given = words - 1;
    MDEC_in(data, (int)(count < given ? count : given));
}

void DecDCTout(uint32_t *buffer, int words)
{
    MDEC_out(buffer, words);
}
int DecDCToutSync(int)
{
    return MDEC_out_sync();
}
void (*DecDCToutCallback(void (*fn)(void)))(void)
{
    // Uses the same number, 1, that MDEC_out passes to Lumo_DmaComplete after its copy.
    return DMACallback(1, fn);
}
