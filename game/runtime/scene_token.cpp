// Scene tokens and their six-letter text.
#include "game/runtime/scene_token.h"

const char g_Base32CharTable[33] = "0123456789abcdefghiklmnoprstuvwy";
uint32_t g_SceneDispatchToken;
uint32_t g_SceneDispatchCur;

void Text_EncodeBase32(char *out, uint32_t token)
{
    for (int k = 0; k < 6; ++k) {
        char c = g_Base32CharTable[(token >> (27 - 5 * k)) & 31u];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        out[k] = c;
    }
    out[6] = '\0';
}

uint32_t Text_ParseBase32Id(const char *text)
{
    uint32_t token = 0;
    for (int k = 0; k < 6; ++k) {
        const char c = text[k];
        uint32_t value = 0;
        if (c >= '0' && c <= '9') {
            value = uint32_t(c - '0');
        } else {
            // The position of the letter in the alphabet; anything else reads as
            // the distance from 'a' plus 10, as unchecked as the original.
            value = uint32_t(c - 'a' + 10);
            for (uint32_t i = 10; i < 32; ++i)
                if (g_Base32CharTable[i] == c) value = i;
        }
        token |= (value & 31u) << (27 - 5 * k);
    }
    return token;
}

int Text_ParseMapNumber(const char *text)
{
    return 100 * (text[2] - '0') + 10 * (text[3] - '0') + (text[4] - '0');
}
