// Short game texts the shops write into the game's boxes and menus: the
// letter mapping, a measuring builder and a word search over game text.
#include <stdio.h>
#include <string.h>

#include "mods/builtin/shops/shops.h"

// Converts between ASCII and the game's one-byte letters, in which 0xF7 breaks a line and 0xFF
// ends the text. A builder is started with vq_t_begin, fed bytes, strings or numbers, and closed
// with vq_t_end, which alone writes the end mark. It counts lines and columns as it goes, so a
// caller learns the size of a text even when it was cut.
enum { T_NEWLINE = 0xF7, T_END = 0xFF, T_STORED = VQ_TEXT_BYTES - 2 };

// Digits map to 0-9, capitals to 16-41 and small letters to 48-73, so 'C' gives 18 and 'b' gives
// 49. A character without a code becomes 15, the space.
uint8_t vq_letter(char c)
{
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'Z') return uint8_t(16 + c - 'A');
    if (c >= 'a' && c <= 'z') return uint8_t(48 + c - 'a');
    static const char kSigns[] = "+-%!?'.:,/";
    static const uint8_t kCodes[] = {10, 11, 14, 43, 44, 46, 47, 74, 75, 76};
    // strchr also finds the closing zero, which would index past kCodes, so zero is kept out.
    const char *at = c != 0 ? strchr(kSigns, c) : nullptr;
    return at != nullptr ? kCodes[at - kSigns] : 15;
}

static char ascii_of(uint8_t letter)
{
    if (letter <= 9) return char('0' + letter);
    if (letter >= 16 && letter <= 41) return char('A' + letter - 16);
    if (letter >= 48 && letter <= 73) return char('a' + letter - 48);
    static const uint8_t kCodes[] = {10, 11, 14, 15, 43, 44, 46, 47, 74, 75, 76};
    static const char kSigns[] = "+-% !?'.:,/";
    for (size_t i = 0; i < sizeof kCodes; i++)
        if (kCodes[i] == letter) return kSigns[i];
    return 0;
}

// Appends to out, which must already hold a terminated string. A line break becomes " / " and an
// unknown byte its hex value, as 0xFB gives "{FB}"; output is cut to size.
void vq_ascii_of(const uint8_t *text, size_t max_bytes, char *out, size_t size)
{
    if (out == nullptr || size == 0) return;
    size_t n = strlen(out);
    for (size_t i = 0; text != nullptr && i < max_bytes && text[i] != T_END && n + 1 < size; i++) {
        char piece[8] = {ascii_of(text[i]), 0};
        if (text[i] == T_NEWLINE)
            snprintf(piece, sizeof piece, " / ");
        else if (piece[0] == 0)
            snprintf(piece, sizeof piece, "{%02X}", text[i]);
        for (const char *p = piece; *p != 0 && n + 1 < size; p++)
            out[n++] = *p;
    }
    out[n] = 0;
}

void vq_t_begin(VqTextBuilder *b)
{
    memset(b, 0, sizeof *b);
    b->lines = 1;
}

void vq_t_byte(VqTextBuilder *b, uint8_t byte)
{
    // Past the room the text is cut, yet it is still measured in full.
    if (b->written < T_STORED) b->bytes[b->written] = byte;
    b->written++;
    if (byte == T_NEWLINE) {
        b->lines++;
        // Bytes from 0xF0 up take no column.
        b->column = 0;
    } else if (byte < 0xF0 && ++b->column > b->widest) {
        b->widest = b->column;
    }
}

void vq_t_ascii(VqTextBuilder *b, const char *text)
{
    for (; text != nullptr && *text != 0; text++)
        vq_t_byte(b, vq_letter(*text));
}

void vq_t_num(VqTextBuilder *b, uint32_t n)
{
    char digits[12];
    snprintf(digits, sizeof digits, "%u", unsigned(n));
    vq_t_ascii(b, digits);
}

// Returns 1 if the whole text fitted, 0 if it was cut.
int vq_t_end(VqTextBuilder *b)
{
    const int whole = b->written <= T_STORED;
    // The end mark always has its byte, even behind a cut text.
    b->bytes[whole ? b->written : T_STORED] = T_END;
    return whole;
}

// Searches length bytes without stopping at an end mark; an empty word is found in any text, even
// a null one.
int vq_contains(const uint8_t *text, size_t length, const char *word)
{
    const size_t n = word != nullptr ? strlen(word) : 0;
    if (n == 0) return 1;
    if (text == nullptr || n > length) return 0;
    for (size_t at = 0; at + n <= length; at++) {
        size_t k = 0;
        while (k < n && text[at + k] == vq_letter(word[k]))
            k++;
        if (k == n) return 1;
    }
    return 0;
}
