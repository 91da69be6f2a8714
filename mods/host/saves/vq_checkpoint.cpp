// Quick-save checkpoints: building the card image, the VQCP file, reading it
// back with the load admission, and applying it to the running game.
#include "mods/host/saves/vq_checkpoint.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vq/mod_save_format.h>
#include <vq/save_file.h>

#include "game/runtime/game_state.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/saves/vq_extension_internal.h"
#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/saves/vq_save.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"

namespace ms = vq::modsave;

// Moves quick-saves between the running game and a file made of a header, the card image and an
// optional companion image, with a CRC over the whole. Packing refuses a card whose link record
// disagrees with the staged companion; unpacking checks the header and CRC and then needs
// vq_extension_admit to accept the pair before the card reaches the caller. Writing goes through a
// temporary file that replaces the old one on commit. Applying a checkpoint works on the game's
// own card buffer, so the card must be there before vq_checkpoint_commit_portable is called.
int vq_checkpoint_build_card(void)
{
    const VqGameSave *game = vq_save_game();
    return game ? game->build_card_aside(ms::kCpCardName) : -1;
}

// Fills out and sets *length only after all checks pass; on -1 neither has been touched. The
// caller's card must hold a full kCardSize bytes.
int vq_checkpoint_pack(uint8_t *out, size_t capacity, size_t *length, const uint8_t *card)
{
    uint32_t n = 0;
    const uint8_t *staged = vq_extension_staged_image(&n);
    if (staged == nullptr) n = 0;
    if (out == nullptr || length == nullptr || card == nullptr || capacity < ms::kCpBaseSize + n)
        return -1;
    uint8_t link[ms::kLinkSize];
    uint32_t version = 0, link_length = 0;
    int found = vq_save_peek(card, ms::kLinkRecordName, &version, link, sizeof link, &link_length);
    // The link record and the staged image must be both present or both absent; a lookup error is
    // refused too.
    if (found < 0 || (found == 1) != (staged != nullptr)) return -1;
    // The record's stored length and CRC must match the staged bytes, which keeps a card from
    // being packed with the companion of another save.
    if (found == 1 && (version != 1 || link_length != ms::kLinkSize ||
                       ms::ReadU32(link + ms::kLinkLengthAt) != n ||
                       ms::ReadU32(link + ms::kLinkCrcAt) != ms::Crc32(staged, n)))
        return -1;
    // Clearing the header also zeroes the reserved fields, which vq_checkpoint_unpack requires to
    // be 0.
    memset(out, 0, ms::kCpHeaderSize);
    memcpy(out, ms::kCpMagic, 4);
    ms::WriteU32(out + ms::kCpVersionAt, ms::kCpVersion);
    ms::WriteU32(out + ms::kCpCardSizeAt, (uint32_t)ms::kCardSize);
    ms::WriteU32(out + ms::kCpCompanionAt, n);
    ms::WriteU32(out + ms::kCpTagAt, ms::kCpTag);
    memcpy(out + ms::kCpHeaderSize, card, ms::kCardSize);
    if (n > 0) memcpy(out + ms::kCpBaseSize, staged, n);
    *length = ms::kCpBaseSize + n;
    // Comes last because it covers the finished header, the card and the companion, taken while
    // its own field is still zero.
    ms::WriteU32(out + ms::kCpCrcAt, ms::Crc32(out, *length));
    return 0;
}

// 1 when path opens for reading, 0 when nothing is there, -1 when what is
// there cannot be read (the reason in *why).
static int can_open(const char *path, const char **why)
{
    LumoRegularFailure failure = LUMO_REGULAR_OK;
    FILE *f = path ? lumo_fopen_regular(path, &failure) : nullptr;
    if (f != nullptr) {
        fclose(f);
        return 1;
    }
    // A null path counts as nothing there. *why is written only on the -1 path.
    if (path == nullptr || lumo_regular_missing(failure, errno)) return 0;
    *why = lumo_regular_reason(failure, errno);
    return -1;
}

int vq_checkpoint_write(const char *path, const uint8_t *card)
{
    static uint8_t buf[ms::kCpMaxSize];
    size_t length = 0;
    // Packing comes first, so a refused card leaves the disk untouched.
    if (path == nullptr || vq_checkpoint_pack(buf, sizeof buf, &length, card) != 0) return -1;
    const char *why = nullptr;
    if (can_open(path, &why) < 0) return -1; // the user's file, left as it is
    char temp[4200];
    // The process id is appended to the target path, as in "slot.tmp.4242" for process 4242. A
    // name that does not fit is refused, since a cut one would point at another file.
    int tn = snprintf(temp, sizeof temp, "%s.tmp.%lu", path, (unsigned long)getpid());
    if (tn < 0 || (size_t)tn >= sizeof temp) return -1;
    LumoReplace r;
    if (lumo_replace_open(&r, path, temp) != 0) return -1;
    if (lumo_replace_write(&r, buf, length) != 0 || lumo_replace_commit(&r) != 0) {
        lumo_replace_cancel(&r);
        return -1;
    }
    // The checkpoint carries the staged purchases; they may reach the profile.
    vq_profile_transactions_committed();
    return 0;
}

int vq_checkpoint_unpack(const uint8_t *buffer, size_t length, const char *card_name, uint8_t *dst)
{
    // Cleared before any check, so a load that fails cannot leave the admission of an earlier one
    // in force.
    vq_extension_clear_admission();
    if (buffer == nullptr || card_name == nullptr || dst == nullptr || length < ms::kCpBaseSize ||
        length > ms::kCpMaxSize)
        return -1;
    uint32_t n = ms::ReadU32(buffer + ms::kCpCompanionAt);
    // The companion size is bounded before it is added to the base size, and the length must then
    // match exactly, so both truncated files and trailing bytes are refused.
    if (memcmp(buffer, ms::kCpMagic, 4) != 0 || ms::ReadU32(buffer + ms::kCpVersionAt) != 1 ||
        ms::ReadU32(buffer + ms::kCpCardSizeAt) != ms::kCardSize || n > ms::kExMaxSize ||
        length != ms::kCpBaseSize + n || ms::ReadU32(buffer + ms::kCpTagAt) != ms::kCpTag ||
        ms::ReadU32(buffer + ms::kCpReserved1At) != 0 ||
        ms::ReadU32(buffer + ms::kCpReserved2At) != 0)
        return -1;
    if (ms::Crc32Skipping(buffer, length, ms::kCpCrcAt) != ms::ReadU32(buffer + ms::kCpCrcAt))
        return -1;
    const uint8_t *card = buffer + ms::kCpHeaderSize;
    if (vq_extension_admit(card_name, card, n ? buffer + ms::kCpBaseSize : nullptr, n) != 0)
        return -1;
    // Reached only after admission, so dst is unchanged on failure. memmove lets dst overlap the
    // buffer.
    memmove(dst, card, ms::kCardSize);
    return 0;
}

int vq_checkpoint_read(const char *path, const char *card_name, uint8_t *dst)
{
    static uint8_t buf[ms::kCpMaxSize];
    // Needed here as well, because a failed read returns before vq_checkpoint_unpack can clear the
    // admission.
    vq_extension_clear_admission();
    long n = vq_read_whole(path, buf, sizeof buf);
    if (n < 0) return -1;
    return vq_checkpoint_unpack(buf, (size_t)n, card_name, dst);
}

// A legacy file is the bare card image, recognised by its exact size. Reading into a local buffer
// keeps dst unchanged when the size is wrong.
int vq_checkpoint_read_legacy(const char *path, uint8_t *dst)
{
    uint8_t buf[ms::kCardSize];
    if (dst == nullptr || vq_read_whole(path, buf, sizeof buf) != (long)ms::kCardSize) return -1;
    memcpy(dst, buf, sizeof buf);
    return 0;
}

// Returns 0 for an empty slot, 1 for a current file, 2 for a legacy one and 3 when a file is there
// but cannot be read. *file is set only for 3, and both output pointers may be null.
int vq_checkpoint_slot_check(const char *path, const char *legacy_path, const char **file,
                             const char **why)
{
    const char *reason = "";
    const char *where = path;
    int opened = can_open(path, &reason);
    int state = 1;
    // The legacy path is tried only when nothing exists at the current one, so an unreadable
    // current file is reported and not hidden by an older save.
    if (opened == 0) {
        where = legacy_path;
        opened = can_open(legacy_path, &reason);
        state = 2;
    }
    if (file != nullptr) *file = opened < 0 ? where : nullptr;
    if (why != nullptr) *why = reason;
    return opened < 0 ? 3 : opened > 0 ? state : 0;
}

int vq_checkpoint_slot_state(const char *path, const char *legacy_path)
{
    return vq_checkpoint_slot_check(path, legacy_path, nullptr, nullptr);
}

// Accepts a card when its checksum matches, each marker is either 0 or its expected value, and the
// game accepts the inventory in its runtime state. Without a game save interface the answer is 0.
int vq_checkpoint_native_valid(const uint8_t *card)
{
    if (card == nullptr) return 0;
    if ((ms::CardChecksum(card) ^ ms::ReadU32(card + ms::kCardChecksum)) != 0) return 0;
    uint32_t m1 = ms::ReadU32(card + ms::kCardMarker1), m2 = ms::ReadU32(card + ms::kCardMarker2);
    if ((m1 != 0 && m1 != ms::kCardMarker1Value) || (m2 != 0 && m2 != ms::kCardMarker2Value))
        return 0;
    const VqGameSave *game = vq_save_game();
    if (game == nullptr) return 0;
    // The game gets a copy, so the caller's const card is not exposed to it. The buffer is static,
    // so calls must not overlap.
    static uint8_t state[ms::kCardRuntimeStateSize];
    memcpy(state, card + ms::kCardRuntimeState, sizeof state);
    return game->inventory_valid(state) ? 1 : 0;
}

int vq_checkpoint_commit_portable(void)
{
    const VqGameSave *game = vq_save_game();
    if (game == nullptr) return -1;
    uint8_t *card = game->card_buffer;
    *game->io_cursor = card + ms::kCardScriptBlock;
    // Reads from the cursor just set to the script block. It runs before the runtime state is
    // copied, so a mismatch returns without the header restore, the hook or the scene change.
    if (game->deserialize_tail() != 0) {
        vq_toast("Quick load failed: the save's records don't match");
        return -1;
    }
    memcpy(game->runtime_state, card + ms::kCardRuntimeState, ms::kCardRuntimeStateSize);
    *game->io_cursor += 4;
    game->restore_header();
    // Hooks run after the runtime state and header are restored but before the scene change is
    // requested.
    vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
    const uint8_t *token = card + vq::save::kSceneToken;
    game->go_to_scene(token);
    // The saved scene is the one running: it must be entered again so the room reloads.
    if (ms::ReadU32(token) == *game->running_scene) *game->game_flags |= GAME_FLAG_LEAVE_AT_ONCE;
    return 0;
}
