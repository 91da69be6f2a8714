// Interface texts in the game's text encoding: translated by the language
// mod when it keeps the text's conversions, encoded by its encoder when it
// has one, else by the host's own table of the game's letters.
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"

static uint8_t game_letter(unsigned char c)
{
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'Z') return uint8_t(16 + c - 'A');
    if (c >= 'a' && c <= 'z') return uint8_t(48 + c - 'a');
    switch (c) {
    case '!':
        return 43;
    case '%':
        return 14;
    case '\'':
        return 46;
    case '+':
        return 10;
    case ',':
        return 75;
    case '-':
        return 11;
    case '.':
        return 47;
    case '/':
        return 76;
    case ':':
        return 74;
    case '?':
        return 44;
    default:
        return 15; // the blank and every letter the game lacks
    }
}

uint8_t *vq_tr_ascii(uint8_t *buffer, size_t size, const char *text)
{
    // Not even the end mark fits in no room at all.
    if (buffer == nullptr || size == 0) return buffer;
    const char *chosen = text ? vq_l10n_ui(text) : "";
    const VqInterfaceText *service = (const VqInterfaceText *)vq_service_get("interface_text", 1);
    if (service != nullptr && service->interface_encode != nullptr) {
        service->interface_encode(buffer, size, chosen);
        return buffer;
    }
    size_t n = 0;
    for (; n + 1 < size && chosen[n] != '\0'; n++)
        buffer[n] = game_letter((unsigned char)chosen[n]);
    buffer[n] = 0xFF;
    return buffer;
}
