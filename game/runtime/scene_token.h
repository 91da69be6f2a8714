// Scene tokens: six letters of 5 bits from the 32-letter alphabet, their text
// form and the map number they carry, and the words that say which scene runs.
#pragma once

#include <cstdint>

/// The token alphabet (no j, q, x, z).
extern const char g_Base32CharTable[33];
/// The requested scene token; whoever wants another scene writes it. Game thread.
extern uint32_t g_SceneDispatchToken;
/// The token of the scene being run, copied by main when it dispatches.
extern uint32_t g_SceneDispatchCur;

/// Token of six lower- or upper-case letters, at compile time.
constexpr uint32_t SceneToken(const char (&text)[7])
{
    constexpr char alphabet[] = "0123456789abcdefghiklmnoprstuvwy";
    uint32_t token = 0;
    for (int k = 0; k < 6; ++k) {
        char c = text[k];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        uint32_t index = 0;
        while (index < 32 && alphabet[index] != c)
            ++index;
        token |= (index & 31u) << (27 - 5 * k);
    }
    return token;
}

enum : uint32_t {
    TOKEN_TITLE = SceneToken("M5000I"),         // 0xA9400048
    TOKEN_CREDITS = SceneToken("M8888I"),       // 0xAA108448
    TOKEN_TRAVEL_MAP = SceneToken("M0000I"),    // 0xA8000048
    TOKEN_NEW_GAME = SceneToken("M0431I"),      // 0xA80830C8
    TOKEN_AFTER_TITLE_3 = SceneToken("M0353I"), // 0xA80651C8
};
static_assert(TOKEN_TITLE == 0xA9400048u && TOKEN_CREDITS == 0xAA108448u &&
              TOKEN_TRAVEL_MAP == 0xA8000048u && TOKEN_NEW_GAME == 0xA80830C8u &&
              TOKEN_AFTER_TITLE_3 == 0xA80651C8u);

/// Writes the six letters of `token` (upper case) and a NUL into `out` (7 bytes).
void Text_EncodeBase32(char *out, uint32_t token);
/// The token of exactly six lower-case characters; no validation.
uint32_t Text_ParseBase32Id(const char *text);
/// Letters 3 to 5 of a token's text read as decimal digits; no validation.
int Text_ParseMapNumber(const char *text);
