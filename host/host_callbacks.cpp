// Room snapshots, the automation test save and the automation controls.
#include "host/host_callbacks.h"

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/saves/save.h"
#include "game/render/hd_background.h"
#include "game/runtime/automation/automation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/title/title_images.h"
#include "host/crash.h"
#include "host/settings_overlay.h"
#include "host/host_options.h"
#include "host/native_dialog.h"
#include "lumo/kernel.h"
#include "lumo/lumo_file.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_profile_tx.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_replace.h"
#include "platform/lumo_sprite_atlas.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vq/bytes_le.h>

// Keeps a recent copy of the save data for crash reports, writes the text of those reports, and
// carries out outside requests such as a test save, graphics changes and the movie skip question.
// Host_TakeRoomSnapshot fills the slot that is not published and then stores its index, so a crash
// halfway through still leaves the previous snapshot whole. Host_DescribeCrash reads the live game
// state and options, while Host_DescribeSaveData reads just the published slot. The control
// functions work on the shared host_options record and the running game.
HostRoomSnapshot host_room_snapshots[2];
// Index of the slot that may be read, or -1 before the first snapshot. It changes last, after the
// slot's fields are complete.
std::atomic<int32_t> host_room_snapshot{-1};
// Counts rooms whose mod data could not be taken while an older snapshot with mod data was kept;
// the next successful one resets it to 0.
uint32_t host_room_snapshots_skipped;

namespace
{

// The runtime part and the tail lie back to back in a snapshot's save image: 4836 + 2216 = 7052,
// the "Native bytes" of the report. kSaveBytes is the size of the whole card file.
enum { kRuntimeBytes = 4836, kTailBytes = 2216, kSaveBytes = 8192 };

// 32 bytes a line from `base` on; stops early when the buffer is full.
void dump(char *buffer, size_t size, size_t *at, const uint8_t *bytes, size_t count, unsigned base)
{
    for (size_t i = 0; i < count; ++i) {
        // The longest piece, "0120: FF", is 8 characters, so going on needs at least 9 free bytes
        // with the NUL. A full buffer thus ends on a whole byte value instead of half of one.
        if (*at + 8 >= size) return;
        if (i % 32 == 0)
            Host_CrashAppend(buffer, size, at, "%04X: %02X", unsigned(base + i), bytes[i]);
        else
            Host_CrashAppend(buffer, size, at, " %02X", bytes[i]);
        // The second condition closes a short last line: with 40 bytes, breaks follow bytes 31 and
        // 39.
        if (i % 32 == 31 || i + 1 == count) Host_CrashAppend(buffer, size, at, "\r\n");
    }
}

// The file name of a path (after the last '/' or '\\'), "(not set)" when empty.
const char *file_name(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    // A path that ends in a separator leaves an empty name and also reads "(not set)".
    return *name ? name : "(not set)";
}

const char *on_off(int32_t value)
{
    return value ? "On" : "Off";
}

// Bindings of the sixteen pad buttons live in the platform; the host actions
// after them only in the preferences record.
int keyboard_binding(int index)
{
    // The preferences arrays are indexed by the full button index, not counted again from the
    // first host action, so no offset is subtracted.
    return index < LUMO_PAD_BINDINGS ? Lumo_GetKeyboardBinding_SDL3(index)
                                     : host_options.controls[HOST_CONTROL_KEYS + index];
}

int gamepad_binding(int index)
{
    return index < LUMO_PAD_BINDINGS ? Lumo_GetGamepadBinding_SDL3(index)
                                     : host_options.controls[HOST_CONTROL_PADS + index];
}

const char *key_name(int scancode)
{
    // Zero and negative scancodes mean unbound and skip the SDL lookup; a key SDL has no name for
    // comes out as "none" too.
    const char *name = scancode > 0 ? SDL_GetScancodeName(scancode) : nullptr;
    return name && *name ? name : "none";
}

const char *gamepad_name(int control)
{
    // SDL treats triggers as axes, not buttons, so these two control numbers must be caught before
    // the button lookup below.
    if (control == 26) return "Left trigger";
    if (control == 27) return "Right trigger";
    const char *name =
        control >= 0 ? SDL_GetGamepadStringForButton(SDL_GamepadButton(control)) : nullptr;
    return name && *name ? name : "none";
}

void describe_settings(char *buffer, size_t size, size_t *at)
{
    const HostOptions &o = host_options;
    const int speed = Lumo_VideoGetSpeed();
    // Speeds 0 and 1 both count as normal, so the report names a factor from 2 up.
    if (speed < 2)
        Host_CrashAppend(buffer, size, at, "Speed-up: off at the crash (normal speed)\r\n");
    else
        Host_CrashAppend(buffer, size, at,
                         "Speed-up: ON at the crash, the game was running at %ux\r\n",
                         unsigned(speed));
    // Without loaded options or a preferences path the values below are defaults that no file
    // holds, and the report says so instead of showing a file name.
    const char *settings = !o.loaded || !o.preferences_path[0] ? "none (defaults, not saved)"
                                                               : file_name(o.preferences_path);
    // The arguments must keep the order of the format string. Render resolution appears twice, as
    // chosen in the options and as the renderer reports it, so a difference shows up. Files are
    // given by name alone, which keeps the player's folders out of the report.
    Host_CrashAppend(
        buffer, size, at,
        "\r\n== Settings ==\r\nSettings file: %s\r\nGraphics: render resolution %ux (renderer "
        "%ux), fullscreen "
        "%s, aspect ratio %s, dithering %s, geometry correction %s, antialiasing %s, model "
        "textures %s, dynamic "
        "lighting %s, effect geometry %s\r\nAudio: master volume %u%%\r\nControls: speed-up %ux "
        "while %s, field "
        "run threshold %u\r\nDiscs: disc 1 %s, disc 2 %s\r\n",
        settings, unsigned(o.internal_resolution), unsigned(Lumo_VideoGetInternalResolution()),
        on_off(o.fullscreen), o.square_pixels ? "Square pixels" : "Classic 4:3",
        o.disable_dithering ? "Off" : "Original", on_off(o.geometry_correction),
        o.antialiasing ? "4x SSAA" : "Off", o.model_filtering ? "Bilinear" : "Original",
        on_off(o.dynamic_lighting), on_off(o.effect_geometry_correction), unsigned(o.volume),
        unsigned(o.speed), o.speed_toggle ? "toggled on" : "held",
        unsigned(o.controls[HOST_CONTROL_RUN_THRESHOLD]), file_name(o.disc1), file_name(o.disc2));
    Host_CrashAppend(buffer, size, at, "Keyboard:");
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i)
        Host_CrashAppend(buffer, size, at, "%s %s = %s", i ? "," : "", host_button_names[i],
                         key_name(keyboard_binding(i)));
    Host_CrashAppend(buffer, size, at, "\r\nController:");
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i)
        Host_CrashAppend(buffer, size, at, "%s %s = %s", i ? "," : "", host_button_names[i],
                         gamepad_name(gamepad_binding(i)));
}

// Writes the card file through the replace road, so a failure never loses
// the old save. The temporary file gets a fresh name: one that a crash left
// behind must not stop every later test save.
bool write_save(const char *path)
{
    // Each step runs only if the one before returned 0, so a failed open or write never reaches
    // the commit that replaces the old save.
    LumoReplace r;
    return lumo_replace_open_unique(&r, path, "vq-save-0") == 0 &&
           lumo_replace_write(&r, g_MemCardFileBuffer, kSaveBytes) == 0 &&
           lumo_replace_commit(&r) == 0;
}

} // namespace

// Reads the room number out of a scene token, which packs its letters 5 bits each from the top bit
// down. Gives -1 when one of the three map letters is not a digit.
int Host_TokenRoom(uint32_t token)
{
    int room = 0;
    // Letters 3 to 5 hold the map number: M0431I is room 431, the title
    // M5000I reads 0.
    for (int letter = 2; letter <= 4; ++letter) {
        // The shifts are 17, 12 and 7 for letters 2, 3 and 4 counted from 0. For M0431I they pick
        // '4', '3' and '1', and room grows 4, 43, 431.
        const unsigned index = (token >> (27 - 5 * letter)) & 31u;
        const char c = g_Base32CharTable[index];
        if (c < '0' || c > '9') return -1;
        room = room * 10 + (c - '0');
    }
    return room;
}

int Host_DescribeCrash(char *buffer, size_t size)
{
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    size_t at = 0;
    const uint8_t *rs = g_SaveRuntimeState;
    const int stage = g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE];
    // HP is stored as two bytes, low byte first: 0x2C and 0x01 read as 300. The level is stored
    // from 0, so a stored 4 is printed as 5.
    Host_CrashAppend(
        buffer, size, &at,
        "Game: room %d, scene token 0x%08X (current 0x%08X), disc %u, VBlank %u, game frame "
        "%u\r\nGame "
        "state: flags 0x%08X / 0x%08X, %s\r\nEzu: HP %u/%u, level %u, EXP %u\r\nStory: day %d "
        "on the save "
        "card (progress %u), story day %d (next %d), day flags 0x%02X\r\n",
        Host_TokenRoom(g_SceneDispatchToken), g_SceneDispatchToken, g_SceneDispatchCur,
        g_GameState.disc, g_BootHostVBlankCount, g_GlobalFrameCounter, g_GameStateBlock,
        g_GameState.flags, (g_GameStateBlock & STATE_BATTLE) ? "in battle" : "not in battle",
        unsigned(rs[0x28] | rs[0x29] << 8), unsigned(rs[0x26] | rs[0x27] << 8),
        unsigned(rs[0x2A]) + 1, vq::ReadU32(rs + 0x20), Save_ClassifyPlaytime(stage),
        unsigned(stage), g_GameState.current_story_day, g_GameState.pending_story_day,
        g_GameState.story_day_flags);
    describe_settings(buffer, size, &at);
    return Host_CrashAppend(buffer, size, &at, "\r\n");
}

int Host_DescribeSaveData(char *buffer, size_t size)
{
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    size_t at = 0;
    Host_CrashAppend(buffer, size, &at, "\r\n== Room snapshot ==\r\n");
    // Loaded once, so every section below describes the same slot.
    const int32_t slot = host_room_snapshot.load();
    if (slot < 0)
        return Host_CrashAppend(buffer, size, &at,
                                "None: no room had started yet, so there is no save data.\r\n");
    const HostRoomSnapshot &s = host_room_snapshots[slot];
    // The age is the VBlank difference at 60 a second: 1800 VBlanks give 30 seconds.
    Host_CrashAppend(
        buffer, size, &at,
        "Taken when room %d started, story day %d, %u seconds before the crash. The save data "
        "below is all from "
        "that moment.\r\n%s",
        s.room, s.story_day, (g_BootHostVBlankCount - s.vblank) / 60,
        s.battle_links_repaired
            ? "Note: Ezu's battle record links were damaged; written as the saved records.\r\n"
            : "");
    Host_CrashAppend(buffer, size, &at, "\r\n== Save data (save file bytes from 0x0100) ==\r\n");
    dump(buffer, size, &at, s.save_image, sizeof s.save_image, 0x100);
    Host_CrashAppend(buffer, size, &at, "\r\n== Save tail (save file bytes from 0x1C90) ==\r\n");
    // A zero first word marks a snapshot taken without mod data; Host_TakeRoomSnapshot clears it
    // in that case. The save data above is still valid then.
    if (vq::ReadU32(s.mod_recovery) == 0)
        return Host_CrashAppend(
            buffer, size, &at,
            "Not available: the mods' save data could not be taken when the room started.\r\n");
    // The recovery record has a 12-byte header followed by an 8192-byte save file image. Offset
    // 7312 is 0x1C90 in that image, and the 880 bytes from there reach exactly its end.
    dump(buffer, size, &at, s.mod_recovery + 12 + 7312, 880, 0x1C90);
    const uint32_t companion = vq::ReadU32(s.mod_recovery + 4);
    Host_CrashAppend(
        buffer, size, &at,
        "\r\n== Mod recovery snapshot v1 ==\r\nNative bytes: %u\r\nTail bytes: %u\r\nCompanion "
        "bytes: "
        "%u\r\nSnapshot CRC32: %08X\r\n",
        7052u, 880u, companion, vq::ReadU32(s.mod_recovery + 8));
    if (host_room_snapshots_skipped)
        Host_CrashAppend(
            buffer, size, &at,
            "Note: this is the last complete snapshot; the mods' data of %u newer room(s) could "
            "not be taken.\r\n",
            host_room_snapshots_skipped);
    if (companion) {
        Host_CrashAppend(buffer, size, &at,
                         "\r\n== Mod companion (VQEX v1, snapshot bytes from 0x0000) ==\r\n");
        // Companion bytes start behind header and image, 12 + 8192 = 8204. The stored length is
        // capped at 8192 so that a larger value cannot extend the dump.
        dump(buffer, size, &at, s.mod_recovery + 8204, companion < 8192 ? companion : 8192, 0);
    }
    return int(at);
}

void Host_TakeRoomSnapshot(void)
{
    // No snapshot is taken during a battle; the published one stays.
    if (g_GameStateBlock & STATE_BATTLE) return;
    const int32_t published = host_room_snapshot.load();
    // Picks the slot readers are not using: 0 when nothing or slot 1 is published, 1 when slot 0
    // is.
    const int target = published == 0 ? 1 : 0;
    HostRoomSnapshot &s = host_room_snapshots[target];

    // Save_BuildHeader works on the live runtime state. The state is put aside, copied into the
    // snapshot with its header built, then put back, so the running game goes on with its own
    // bytes.
    static uint8_t s_kept[kRuntimeBytes];
    std::memcpy(s_kept, g_SaveRuntimeState, kRuntimeBytes);
    Save_BuildHeader();
    std::memcpy(s.save_image, g_SaveRuntimeState, kRuntimeBytes);
    std::memcpy(g_SaveRuntimeState, s_kept, kRuntimeBytes);

    void *weapon = g_EzuBattleState.weapon_block, *armour = g_EzuBattleState.armour_block;
    // A null link is allowed; damage means a link that is set but points anywhere other than its
    // saved record.
    const bool damaged = (weapon && weapon != &g_SavedBattleStateTail) ||
                         (armour && armour != &g_BattleEquipStateBlock);
    s.battle_links_repaired = damaged ? 1 : 0;
    // If either link is damaged, both point at the saved records while the tail is written. The
    // original pointers return afterwards, so the snapshot does not alter the game.
    if (damaged) {
        g_EzuBattleState.weapon_block = &g_SavedBattleStateTail;
        g_EzuBattleState.armour_block = &g_BattleEquipStateBlock;
    }
    uint8_t *cursor = g_SaveIoCursor;
    // Borrows the game's save cursor so that the tail lands right behind the runtime bytes. Cursor
    // and links are restored before the failure check, so the early return leaves nothing changed
    // behind.
    g_SaveIoCursor = s.save_image + kRuntimeBytes;
    const int failed = Save_SerializeTailData();
    g_SaveIoCursor = cursor;
    g_EzuBattleState.weapon_block = weapon;
    g_EzuBattleState.armour_block = armour;
    if (failed) return;

    if (vq_mod_snapshot_recovery(s.save_image, sizeof s.save_image, s.mod_recovery) != 0) {
        // An older snapshot with mod data is worth more than a newer one without, so it stays
        // published and the room is counted as skipped. Otherwise this snapshot goes out without
        // mod data.
        if (published >= 0 && vq::ReadU32(host_room_snapshots[published].mod_recovery) != 0) {
            ++host_room_snapshots_skipped;
            return;
        }
        // Clears the first word, which readers test, and the companion length, so nothing from the
        // slot's earlier use is taken for current data.
        std::memset(s.mod_recovery, 0, 8);
    } else {
        host_room_snapshots_skipped = 0;
    }
    s.room = Host_TokenRoom(g_SceneDispatchToken);
    s.story_day = g_GameState.current_story_day;
    s.vblank = g_BootHostVBlankCount;
    // Must stay the last step: from here on readers use this slot, and the next call writes into
    // the other one.
    host_room_snapshot.store(target);
}

// Returns 0 when the game is in a state that does not allow a save, so the caller can try again
// later. A return of 1 means the attempt was made, even if it was refused or the write failed;
// only the stderr line tells which.
int Host_TestSave(void)
{
    if ((g_GameStateBlock & (STATE_BATTLE | STATE_FIELD_MENU | STATE_SCENE_CHANGE)) ||
        (g_GameState.flags &
         (GAME_FLAG_MOVIE_MODE | GAME_FLAG_LIMITED_INPUT | GAME_FLAG_MENU_REQUESTED |
          GAME_FLAG_SCRIPT_SCENE | GAME_FLAG_DIALOGUE_HOLD)) ||
        g_GameState.test_save_block)
        return 0;
    char console[64];
    std::snprintf(console, sizeof console, g_MemCardFilenameFormatPtr, 0, '0', 'A');
    const int built = Save_BuildCardFileAside(console);

    char path[HOST_PATH_MAX];
    Lumo_AdjustPath(path, console, sizeof path);
    const bool wrote = built >= 0 && write_save(path);
    // Purchases the running game paid for reach the profile once its save
    // is on disk, as after a save from the game's own screen.
    if (wrote) vq_profile_transactions_committed();
    const char *word = built < 0 ? "refused" : wrote ? "wrote" : "failed to write";
    std::fprintf(stderr, "Test save: %s %s at VBlank %u\n", word, path, g_BootHostVBlankCount);
    std::fflush(stderr);
    return 1;
}

void Host_ControlGraphics(int geometry, int antialiasing, int filtering)
{
    // The graphics page's rows "Geometry correction", "Antialiasing" and
    // "Model textures" (rows 4 to 6) step forward: each flips its setting and
    // applies every option again.
    int32_t *const settings[3] = {&host_options.geometry_correction, &host_options.antialiasing,
                                  &host_options.model_filtering};
    const int wanted[3] = {geometry, antialiasing, filtering};
    for (int i = 0; i < 3; ++i) {
        // Compares on and off rather than raw values, since the action below flips a setting and
        // would undo one that already matches.
        if ((wanted[i] != 0) == (*settings[i] != 0)) continue;
        // A throwaway overlay state carries the page and row, so an open overlay keeps its own
        // selection. Wanting filtering while it is off gives i = 2 and row 6.
        SettingsOverlayState scratch = {};
        scratch.page = 0;
        scratch.row = 4 + i;
        Host_ApplySettingsAction(&scratch, +1, 0, Lumo_GetWindow_SDL3());
    }
}

void Host_ControlHd(int enabled, const char *folder)
{
    // The option and the folder variable are set before the refresh calls, so those run with the
    // new values. A null or empty folder leaves the variable as it was.
    host_options.hd_backgrounds = enabled ? 1 : 0;
    if (folder && *folder) setenv("VQ_HD_BACKGROUNDS", folder, 1);
    Lumo_GpuSetSpriteAtlasesEnabled(enabled);
    Render_RefreshHdBackgrounds();
    MenuCard_RefreshHdBackground();
}

int Host_RequestImage(int disc)
{
    return Host_AddImage(disc, 1);
}

int Host_ConfirmMovieSkip(void)
{
    // The movie's time and sound stand still while the player decides.
    const int audio_was_paused = Lumo_AudioIsPaused();
    Lumo_PauseHostClock_SDL3(1);
    Lumo_AudioPause();

    // A negative answer means the overlay could not ask, which leads to the system box.
    int answer = Host_OverlayShowSkipPrompt();
    if (answer < 0) {
        // No overlay: ask with a system box. Return and Escape keep playing;
        // a box that cannot be shown (no display) keeps playing too.
        static const SDL_MessageBoxButtonData kButtons[2] = {
            {0, 1, "Yes"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
             "No"},
        };
        const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION,
                                        Lumo_GetWindow_SDL3(),
                                        "Vantor Qel - Skip cutscene",
                                        "Do you want to skip the cutscene?",
                                        2,
                                        kButtons,
                                        nullptr};
        int pressed = -1;
        // Skipping needs both a box that was shown and button 1 pressed; closing it leaves another
        // value in pressed and keeps the movie playing.
        answer = Host_ShowMessageBox(&box, &pressed) && pressed == 1 ? 1 : 0;
    }

    // A key released while the prompt had the input could otherwise still count as held when the
    // movie goes on.
    SDL_ResetKeyboard();
    Lumo_PauseHostClock_SDL3(0);
    // Sound that was already paused before the question stays paused.
    if (!audio_was_paused) Lumo_AudioUnpause();
    return answer == 1 ? 1 : 0;
}
