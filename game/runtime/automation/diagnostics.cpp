// The JSON state line and the capture files of the automation harness.
#include "game/runtime/automation/diagnostics.h"

#include "game/runtime/battle_numbers.h"
#include "game/runtime/actors/combat_records.h"
#include "game/runtime/timer_record.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/automation/automation.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/map_order.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_threads.h"
#include "lumo/libgpu.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

namespace
{

enum { TEXTBOX_FIELDS = 4 }; // the dialogue boxes the diagnostics show

// Stream of the audio capture, null while none is open. The same pointer goes to the audio
// callback as its user argument, so it may be closed only after that callback has been removed.
FILE *s_audio;
// Holds a full copy of video memory, 1024 by 512 pixels of 16 bits, which makes 1 MiB; static
// storage keeps it off the stack.
uint16_t s_vram[1024 * 512];

// Does not return: Boot_HostFail ends the process with _Exit and status 2, so no atexit handler
// runs afterwards. Callers must release or close what matters before they call it.
[[noreturn]] void Fail(const char *message)
{
    Boot_HostFail(message);
}

// A capture replaces its file whole at each control point: written aside and
// renamed over it, so a reader never meets half a capture and a failed write
// leaves the last one. Something that is not a regular file at the name (a
// FIFO, a device, a folder) is refused rather than waited on; a link the
// user made is followed to the file it names. Null, or why it failed.
const char *WriteCapture(const char *path, const void *head, size_t head_size, const void *body,
                         size_t body_size)
{
    std::string target = path;
    struct stat st;
    // stat follows links, so a link to a regular file passes the check. ENOENT is the one error
    // let through, because the first capture of a run may have to create its file.
    if (stat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode)) return "not a regular file";
        // Renaming over a link would replace the link itself, so the target becomes the resolved
        // name. If realpath fails, the path stays as it was given.
        if (char *real = realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    LumoReplace r;
    // The chain stops at the first step that fails, so errno is read for that step, and the commit
    // is reached only once head and body are both written. A capture without a header passes a
    // null head of size 0.
    if (lumo_replace_open_unique(&r, target.c_str(), "capture") != 0 ||
        lumo_replace_write(&r, head, head_size) != 0 ||
        lumo_replace_write(&r, body, body_size) != 0 || lumo_replace_commit(&r) != 0)
        return std::strerror(errno);
    return nullptr;
}

[[noreturn]] void FailCapture(const char *what, const char *path, const char *reason)
{
    // Sized for a longest path plus 128 bytes for the fixed words and the reason; snprintf cuts a
    // longer text instead of overrunning the buffer.
    char message[LUMO_REPLACE_PATH_MAX + 128];
    std::snprintf(message, sizeof message, "Cannot write %s %s: %s\n", what, path, reason);
    Fail(message);
}

namespace sf = vq::save;

// A field of the runtime state record, by its offset in the save file.
const uint8_t *RuntimeField(size_t file_offset)
{
    // The record in memory has the size of its section in the save file, so a file offset minus
    // the section's start indexes it directly: kRuntimeState + 16 is byte 16. Offsets before the
    // section would wrap around, as size_t is unsigned.
    static_assert(sizeof(SaveRuntimeStateImage) == sf::kRuntimeStateSize);
    return *g_GameAreas.g_SaveRuntimeState + (file_offset - sf::kRuntimeState);
}

// Prints `count` little-endian 16-bit values with commas between them but no brackets; the caller
// writes those. `file_offset` is a save file offset, as RuntimeField takes it.
void U16List(FILE *o, size_t file_offset, size_t count)
{
    const uint8_t *p = RuntimeField(file_offset);
    for (size_t i = 0; i < count; ++i)
        std::fprintf(o, "%s%u", i ? "," : "", unsigned(vq::ReadU16(p + 2 * i)));
}

// One field actor: identity, flags, position, animation, locals and contact.
void PrintActor(FILE *o, const FieldActor *a)
{
    // The text ends inside the open script_locals array; the format string after the loop closes
    // it and opens the contact object.
    std::fprintf(o,
                 "{\"type\":%u,\"sub\":%u,\"player\":%s,\"flags\":%u,\"position\":[%d,%d,%d],"
                 "\"yaw\":%d,\"animation\":{\"mode\":%u,\"frame_raw\":%d,\"previous_raw\":%d,"
                 "\"step_raw\":%d,\"last_frame\":%u,\"stop_frame\":%u},\"script_locals\":[",
                 unsigned(a->type), unsigned(a->sub), a == g_PlayerEntity ? "true" : "false",
                 a->flags, a->position.vx, a->position.vy, a->position.vz, int(a->rotation.vy),
                 unsigned(a->action), a->frame, a->previous_frame, a->frame_step,
                 unsigned(a->last_frame), unsigned(a->stop_frame));
    for (int i = 0; i < 56; ++i)
        std::fprintf(o, "%s%u", i ? "," : "", a->locals[i]);
    const RenderObject &ro = a->render;
    std::fprintf(
        o,
        "],\"contact\":{\"scale\":%u,\"allocated\":%s,\"script\":%s,\"body\":[%d,%d,%d,%d],"
        "\"cylinder\":[%d,%d,%d,%d],\"tasks\":[",
        unsigned(a->scale), a->model_block ? "true" : "false", a->contact_script ? "true" : "false",
        ro.clip_point[0], ro.clip_point[1], ro.clip_point[2], ro.clip_value, ro.top_point[0],
        ro.top_point[1], ro.top_point[2], ro.radius);
    // At most 32 nodes are printed. The loop leaves `node` set only when more remain, which is
    // what "truncated" reports: a queue of 32 ends with a null node and prints false, one of 33
    // prints true.
    int shown = 0;
    const ScriptNode *node = a->queues[1];
    for (; node && shown < 32; node = node->next, ++shown)
        std::fprintf(o, "%s{\"trigger\":%u,\"flags\":%u}", shown ? "," : "", node->trigger,
                     unsigned(node->flags));
    std::fprintf(o, "],\"truncated\":%s}}", node ? "true" : "false");
}

// The focused menu widget: its kind, descriptor id and cursor; null while no
// widget has the focus.
void PrintMenu(FILE *o)
{
    // Filled as kind, descriptor id and two cursor values, and read only when the call reports a
    // focused widget.
    int32_t focus[4];
    if (!g_GameAreas.MenuWidget_DescribeFocus(focus)) {
        std::fputs(",\"menu\":null", o);
        return;
    }
    std::fprintf(o, ",\"menu\":{\"mode\":%d,\"selection\":%d,\"cursor\":[%d,%d]}", focus[0],
                 focus[1], focus[2], focus[3]);
}

// The reward items still offered while a won battle shows its results and
// the reward list is the item list shown; null otherwise.
void PrintRewardsLeft(FILE *o, bool result_phase)
{
    int32_t slots[MENU_REWARD_DESCRIBE_WORDS];
    // A negative count prints null, meaning no list to show, while a count of 0 prints an empty
    // array. Outside the result phase the menu is not asked at all.
    const int count = result_phase ? g_GameAreas.Menu_DescribeRewardList(slots) : -1;
    if (count < 0) {
        std::fputs("null", o);
        return;
    }
    std::fputs("[", o);
    for (int i = 0; i < count; ++i) {
        const int32_t *s = slots + MENU_REWARD_DESCRIBE_VALUES * i;
        // The object opened here is closed in both branches below: "}}" ends the item and the
        // slot, "null}" ends the slot alone. The second word of a slot tells whether it has an
        // item, and the next three are read only then.
        std::fprintf(o, "%s{\"value\":%u,\"item\":", i ? "," : "", unsigned(s[0]));
        if (s[1])
            std::fprintf(o, "{\"id\":%u,\"kind\":%u,\"ammo\":%u}}", unsigned(s[2]), unsigned(s[3]),
                         unsigned(s[4]));
        else
            std::fputs("null}", o);
    }
    std::fputs("]", o);
}

// The dialogue boxes; battle is not part of the build yet and prints the
// states the format gives it outside a scene that uses it.
void PrintFieldState(FILE *o)
{
    // Each box gives nine values: state, page, style, background, flags and the four of its
    // rectangle. They are gathered first because both the dialogue list and the optional layout
    // list use them.
    int32_t box[TEXTBOX_FIELDS][9];
    for (int i = 0; i < TEXTBOX_FIELDS; ++i)
        g_GameAreas.Draw_DescribeTextbox(i, box[i]);
    std::fputs(",\"dialogue\":[", o);
    for (int i = 0; i < TEXTBOX_FIELDS; ++i)
        std::fprintf(o, "%s{\"state\":%u,\"page\":%d}", i ? "," : "", unsigned(box[i][0]),
                     box[i][1]);
    std::fputs("]", o);
    // The layout list is printed only when the variable is exactly "1"; otherwise the member is
    // left out, so readers must treat it as optional.
    const char *layout = std::getenv("VQ_TEST_TEXTBOX_LAYOUT");
    if (layout && std::strcmp(layout, "1") == 0) {
        std::fputs(",\"dialogue_layout\":[", o);
        for (int i = 0; i < TEXTBOX_FIELDS; ++i) {
            const int32_t *b = box[i];
            if (i) std::fputs(",", o);
            // A box with state 0, or with style 0 or 3, prints null instead of being skipped, so
            // the position in the array remains the box number.
            if (b[0] == 0 || b[2] == 0 || b[2] == 3) {
                std::fputs("null", o);
                continue;
            }
            std::fprintf(o, "{\"style\":%u,\"background\":%u,\"flags\":%u,\"rect\":[%u,%u,%u,%u]}",
                         unsigned(b[2]), unsigned(b[3]), unsigned(b[4]), unsigned(b[5]),
                         unsigned(b[6]), unsigned(b[7]), unsigned(b[8]));
        }
        std::fputs("]", o);
    }
    std::fputs(",\"actors\":[", o);
    for (const FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        if (a != g_FieldActorListHead) std::fputs(",", o);
        PrintActor(o, a);
    }
    std::fputs("]", o);
    PrintMenu(o);
    // Holds mode, live enemies, frame, experience and bonus in the first five values, then an id
    // and an extra for each reward slot: slot 0 is at 5 and 6, slot 1 at 7 and 8.
    int32_t battle[BATTLE_DESCRIBE_VALUES];
    g_GameAreas.Battle_DescribeState(battle);
    std::fprintf(o, ",\"combat\":{\"mode\":%d,\"live_enemies\":%d", battle[0], battle[1]);
    int hp = 0, max_hp = 0;
    // Both HP members are left out, not printed as 0, when there is no combat record to read, so
    // their absence is itself information.
    if (Entity_PlayerCombatHp(&hp, &max_hp) == 0)
        std::fprintf(o, ",\"player_hp\":%u,\"player_max_hp\":%u", unsigned(hp), unsigned(max_hp));
    std::fputs("}", o);
    std::fprintf(
        o, ",\"battle_rewards\":{\"result_phase\":%s,\"exp\":%u,\"vq_bonus\":%u,\"rolled\":[",
        battle[0] == BATTLE_VICTORY ? "true" : "false", unsigned(battle[3]), unsigned(battle[4]));
    for (int i = 0; i < BATTLE_REWARD_SLOTS; ++i)
        std::fprintf(o, "%s{\"id\":%u,\"extra\":%d}", i ? "," : "", unsigned(battle[5 + 2 * i]),
                     battle[6 + 2 * i]);
    std::fputs("],\"remaining\":", o);
    PrintRewardsLeft(o, battle[0] == BATTLE_VICTORY);
    std::fputs("}", o);
    std::fprintf(
        o, ",\"graphics\":{\"resolution\":%u,\"geometry\":%d,\"antialiasing\":%d,\"filtering\":%d}",
        unsigned(Lumo_VideoGetInternalResolution()), Lumo_VideoGetGeometryCorrection(),
        Lumo_VideoGetAntialiasing(), Lumo_VideoGetModelFiltering());
}

// The bag, the equipment records, the storages and the equipped slots as the
// runtime state record holds them; the capacity counts the armour's bonus
// slots, and the category item records come from the item workspace.
void PrintInventory(FILE *o)
{
    // The category records start 200 bytes into the item workspace and take 9 * 32 = 288 bytes,
    // which print as 576 hex digits.
    enum { kCategoryRecords = 200, kCategoryBytes = 9 * 32 };
    std::fprintf(o, ",\"inventory\":{\"capacity\":%d,\"slots\":[",
                 g_GameAreas.Inv_GetEzuSlotLimit());
    U16List(o, sf::kBag, sf::kBagEntries);
    std::fputs("],\"equipment_records\":\"", o);
    const uint8_t *records = RuntimeField(sf::kEquipment);
    // Two digits for each byte with no separator, so record i starts at digit 2 * i *
    // kEquipmentRecordSize.
    for (size_t i = 0; i < sf::kEquipmentRecords * sf::kEquipmentRecordSize; ++i)
        std::fprintf(o, "%02x", records[i]);
    std::fputs("\",\"special_records\":\"", o);
    const uint8_t *categories = *g_GameAreas.g_InventoryItemWorkspace + kCategoryRecords;
    for (int i = 0; i < kCategoryBytes; ++i)
        std::fprintf(o, "%02x", categories[i]);
    std::fputs("\",\"category_counts\":[", o);
    U16List(o, sf::kCategoryCounts, sf::kCategoryCountEntries);
    std::fputs("],\"storage\":[", o);
    U16List(o, sf::kStorage, sf::kStorageEntries);
    std::fputs("],\"special_storage\":[", o);
    U16List(o, sf::kVault, sf::kVaultEntries);
    // The slot bytes are signed: a stored 0xFF prints as -1, not 255.
    std::fprintf(o, "],\"weapon_slot\":%d,\"armor_slot\":%d}",
                 int(int8_t(*RuntimeField(sf::kEquippedWeapon))),
                 int(int8_t(*RuntimeField(sf::kEquippedArmor))));
}

// The protagonist as the runtime state record holds him; the level byte is
// the level index.
void PrintCharacter(FILE *o)
{
    // The stored index counts from 0 and the level shown from 1, so a byte of 4 prints level 5.
    // The saved HP below comes from the state record, whereas player_hp in the combat object comes
    // from the live combat record.
    const unsigned level_index = *RuntimeField(sf::kLevel);
    std::fprintf(o,
                 ",\"character\":{\"level_index\":%u,\"level\":%u,\"total_exp\":%u,\"saved_hp\":%u,"
                 "\"saved_max_hp\":%u,\"bonus_points\":%u,\"new_game_count\":%u,\"spell_flags\":%u,"
                 "\"vq_bonus_pool\":%u,\"stat_allocation\":[",
                 level_index, level_index + 1, vq::ReadU32(RuntimeField(sf::kTotalExp)),
                 unsigned(vq::ReadU16(RuntimeField(sf::kCurrentHp))),
                 unsigned(vq::ReadU16(RuntimeField(sf::kMaxHp))),
                 vq::ReadU32(RuntimeField(sf::kBonusPoints)),
                 unsigned(*RuntimeField(sf::kNewGameCount)),
                 vq::ReadU32(RuntimeField(sf::kSpellFlags)),
                 unsigned(vq::ReadU16(RuntimeField(sf::kEnergyBonusPool))));
    U16List(o, sf::kStatLevels, sf::kStatCount);
    std::fputs("]}", o);
}

// Writes a named array with a leading comma, so it must follow another member of the same object.
// With n equal to 0 it prints an empty array.
void ByteList(FILE *o, const char *name, const uint8_t *bytes, int n)
{
    std::fprintf(o, ",\"%s\":[", name);
    for (int i = 0; i < n; ++i)
        std::fprintf(o, "%s%u", i ? "," : "", unsigned(bytes[i]));
    std::fputc(']', o);
}

// The randomised map order; its active record only while one is loaded and
// its list fits the 100 entries a record holds.
void PrintGlyphSelection(FILE *o)
{
    // Byte offsets in the table: 24 codes at 4 to 27, the list count at 28, then indices from 29
    // and keys from 129. The two lists lie 100 bytes apart, so a count above 100 would run the
    // indices into the keys.
    enum { kCodes = 4, kCodeCount = 24, kListCount = 28, kIndices = 29, kKeys = 129, kList = 100 };
    const FontSelectionState &s = g_FontSelectionState;
    std::fprintf(o,
                 ",\"glyph_selection\":{\"active\":%u,\"code_index\":%u,\"code\":%u,"
                 "\"selected\":%u,\"load_failed\":%u,\"seed\":%u,\"table\":",
                 unsigned(s.active), unsigned(s.code_index), unsigned(s.code), unsigned(s.selected),
                 unsigned(s.load_failed), s.seed);
    const uint8_t *t = s.table;
    // The order of the tests matters: the count byte is read only after the table pointer is known
    // not to be null. The state values above are printed in either case.
    if (!s.active || !t || t[kListCount] > kList) {
        std::fputs("null}", o);
        return;
    }
    const int count = t[kListCount];
    std::fprintf(o, "{\"count\":%d", count);
    ByteList(o, "codes", t + kCodes, kCodeCount);
    ByteList(o, "indices", t + kIndices, count);
    ByteList(o, "keys", t + kKeys, count);
    std::fputs("}}", o);
}

// The battle frame counter, and in battle the player's gauges and every
// other actor's combat record.
void PrintBattleDetail(FILE *o)
{
    int32_t battle[BATTLE_DESCRIBE_VALUES];
    g_GameAreas.Battle_DescribeState(battle);
    std::fprintf(o, ",\"battle_detail\":{\"frame\":%d,\"rng_frame\":%u,\"player\":", battle[2],
                 g_FrameRngCounter);
    const bool in_battle = (g_GameStateBlock & STATE_BATTLE) != 0;
    const FieldActor *p = g_PlayerEntity;
    // A null player or a null record leads to "player":null below.
    const auto *r = p ? static_cast<const CombatRecord *>(p->combat_record) : nullptr;
    if (in_battle && r) {
        const auto *weapon = static_cast<const WeaponCombatBlock *>(r->weapon_block);
        // Starts as the bare JSON word null, for a player without a weapon block. Otherwise only
        // the low ten bits of the rounds are shown: 0x0C05 gives 5, and the largest value is 1023.
        char ammo[16] = "null";
        if (weapon) std::snprintf(ammo, sizeof ammo, "%u", unsigned(weapon->rounds & 0x3FF));
        std::fprintf(o,
                     "{\"vq_raw\":%d,\"vq_max_raw\":%d,\"atb\":%u,\"state_flags\":%u,"
                     "\"ammo\":%s,\"vq_recovery_step\":%d,\"vq_recovery_divisor\":%d,"
                     "\"vq_full_guard_frames\":%d,\"action_mode\":%u}",
                     r->energy, r->energy_max, unsigned(r->gauge), unsigned(r->status), ammo,
                     r->energy_regen, r->regen_counter, r->energy_full_count, unsigned(p->action));
    } else {
        std::fputs("null", o);
    }
    std::fputs(",\"enemies\":[", o);
    // Actors are skipped in the loop, so comparing with the list head would not tell whether a
    // comma is due; this flag records whether an entry has been printed.
    bool first = true;
    for (const FieldActor *a = g_FieldActorListHead; in_battle && a; a = a->next) {
        // The player must be skipped before the cast, since its combat record is read as a
        // CombatRecord and the others as an EnemyCombatRecord. The in_battle test in the loop
        // condition leaves the array empty outside battle.
        if (a == p || !a->combat_record) continue;
        const auto *e = static_cast<const EnemyCombatRecord *>(a->combat_record);
        std::fprintf(o,
                     "%s{\"type\":%u,\"sub\":%u,\"model_bank\":%u,\"identity\":%u,\"mode\":%u,"
                     "\"hp\":%d,\"hp_limit\":%d,\"defense\":%u,\"core_flags\":%u,"
                     "\"state_flags\":%u,\"status_flags\":%u,\"atb\":%u,\"atb_step\":%u}",
                     first ? "" : ",", a->type, a->sub, a->type, e->instance, a->action, e->hp,
                     e->max_hp, e->defense, e->flags, a->flags, e->resistances, e->gauge,
                     e->gauge_speed);
        first = false;
    }
    std::fputs("]}", o);
}

// The battle command menu and, in battle, the target list nearest first.
void PrintControl(FILE *o)
{
    int32_t v[BATTLE_CONTROL_VALUES];
    g_GameAreas.Battle_DescribeControl(v);
    std::fprintf(o,
                 ",\"control\":{\"item_state\":%d,\"target_cycle\":%d,\"target_index\":%d,"
                 "\"turn_slot\":%d,\"remaining_actions\":%u,\"queue_count\":%u,\"range\":",
                 v[0], v[1], v[2], v[3], unsigned(v[4]), unsigned(v[5]));
    // v[6] tells whether a range exists and v[7] holds it, so a range of 0 stays distinct from
    // none.
    if (v[6])
        std::fprintf(o, "%d", v[7]);
    else
        std::fputs("null", o);
    std::fprintf(o, ",\"bonus_points\":%u,\"targets\":[",
                 vq::ReadU32(RuntimeField(sf::kBonusPoints)));
    for (int i = 0; i < v[8]; ++i) {
        // Targets follow the fixed head in blocks of BATTLE_CONTROL_TARGET values, v[8] of them. A
        // block whose first value is 0 prints null, which keeps the later targets at their own
        // index.
        const int32_t *t = v + BATTLE_CONTROL_HEAD + BATTLE_CONTROL_TARGET * i;
        if (i) std::fputc(',', o);
        if (!t[0]) {
            std::fputs("null", o);
            continue;
        }
        std::fprintf(o,
                     "{\"type\":%u,\"sub\":%u,\"distance\":%d,\"angle\":%d,"
                     "\"aim_position\":[%d,%d,%d]}",
                     unsigned(t[1]), unsigned(t[2]), t[3], t[4], t[5], t[6], t[7]);
    }
    std::fputs("]}", o);
}

// Writes the whole state as one JSON object on one line. The first print opens the object, the
// helpers add members that begin with a comma, and the end closes it, so a new member must bring
// its own comma. `event` goes in unescaped and has to be a plain word.
void PrintState(const char *event)
{
    FILE *o = stdout;
    const GameState &g = g_GameState;
    DispEnv disp;
    GetDispEnv(&disp);
    std::fprintf(o,
                 "{\"event\":\"%s\",\"vblanks\":%u,\"scene\":%u,\"flags\":%u,\"draw_slot\":%d,"
                 "\"movie\":%d,\"pad\":%u,"
                 "\"game_flags\":%u,\"video_state\":%u,\"game_frame\":%u,\"movie_frame\":%d,\"move_"
                 "lock\":%d,"
                 "\"display\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"rgb24\":%d}",
                 event, g_BootHostVBlankCount, g_SceneDispatchToken, g_GameStateBlock,
                 g_ActiveDrawSlot, int(g.movie), g_FieldPadBits, g.flags, unsigned(g.video_state),
                 g_GlobalFrameCounter, int(g.movie_frame), int(g_FieldMoveLock), disp.disp.x,
                 disp.disp.y, disp.disp.w, disp.disp.h, int(disp.isrgb24));
    PrintFieldState(o);
    PrintInventory(o);
    PrintCharacter(o);
    std::fprintf(o, ",\"story_stage\":%u,\"timers\":[",
                 g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE]);
    for (int i = 0; i < GAME_TIMERS; ++i) {
        const GameTimer &t = g_GameAreas.g_GameTimers->timer[i];
        std::fprintf(o, "%s{\"flags\":%u,\"current\":%d,\"limit\":%d}", i ? "," : "", t.flags,
                     t.current, t.limit);
    }
    std::fputs("],\"script_variables\":[", o);
    for (int i = 0; i < 512; ++i)
        std::fprintf(o, "%s%u", i ? "," : "", g_ScriptVariableBank[i]);
    std::fputc(']', o);
    PrintGlyphSelection(o);
    PrintBattleDetail(o);
    std::fputs(",\"mod_screen\":", o);
    // The key is already written, so something must follow it: the host's callback prints the
    // value itself, and null stands in when no callback is set.
    if (g_BootHostModScreen)
        g_BootHostModScreen(o);
    else
        std::fputs("null", o);
    // The command menu and targets appear only in runs that use control points.
    if (g_BootHostControlAt != 0) PrintControl(o);
    // Marks a run whose schedule alters the player's HP. The applied count trails the scheduled
    // one until RunHealthSchedule has carried out each event.
    if (g_BootHostHealthEventCount > 0)
        std::fprintf(o,
                     ",\"coverage_only\":true,\"ordinary_campaign_proof\":false,\"diagnostic_hp\":{"
                     "\"scheduled\":%u,"
                     "\"applied\":%u}",
                     g_BootHostHealthEventCount, g_BootHostHealthApplied);
    std::fputs("}\n", o);
    // Flushed at once because the harness next blocks on standard input at a control point; a
    // reader on a pipe would otherwise wait for a line still in the buffer.
    std::fflush(o);
}

} // namespace

// Boot_PollHost calls this after Boot_WriteHostCaptures, so by the time a reader sees the line,
// the capture files it goes with are in place.
void Boot_PrintHostDiagnosticJson(int frame_limit)
{
    PrintState(frame_limit ? "frame_limit" : "control");
}

// Polled at each vblank of a windowed run with a frame limit, but prints only when the total
// experience, the scene or the focused menu's id differs from the last call. Cursor movement
// within a menu prints nothing.
void Boot_PrintHostProgressJson(void)
{
    static uint32_t s_exp, s_scene;
    // -1 stands for no focused menu. With the zeros above, a run that begins with no experience,
    // scene 0 and no menu prints nothing until one of them changes.
    static int32_t s_menu = -1;
    const uint32_t exp = vq::ReadU32(RuntimeField(sf::kTotalExp));
    int32_t focus[4];
    const int32_t menu = g_GameAreas.MenuWidget_DescribeFocus(focus) ? focus[1] : -1;
    if (exp == s_exp && g_SceneDispatchToken == s_scene && menu == s_menu) return;
    s_exp = exp;
    s_scene = g_SceneDispatchToken;
    s_menu = menu;
    PrintState("progress");
}

void Boot_WriteHostCaptures(void)
{
    // The frame limit ends the run with _Exit, which skips the atexit handler that closes this
    // stream, so buffered samples have to be written out here.
    if (s_audio && std::fflush(s_audio) != 0) Fail("Cannot flush audio capture\n");
    if (g_BootHostVramPath) {
        const Rect all = {0, 0, 1024, 512};
        StoreImage(&all, s_vram);
        // Waits for the transfer to finish; s_vram must not be read before that.
        DrawSync(0);
        // Little-endian pixels, row by row.
        static uint8_t bytes[sizeof s_vram];
        // Splitting by shifts gives the same file on a host of either byte order: pixel 0x7C1F
        // becomes 1F 7C.
        for (size_t i = 0; i < sizeof s_vram / 2; ++i) {
            bytes[2 * i] = uint8_t(s_vram[i]);
            bytes[2 * i + 1] = uint8_t(s_vram[i] >> 8);
        }
        if (const char *why = WriteCapture(g_BootHostVramPath, nullptr, 0, bytes, sizeof bytes))
            FailCapture("VRAM capture", g_BootHostVramPath, why);
    }
    if (g_BootHostFramePath) {
        int width = 0, height = 0;
        unsigned char *rgb = Lumo_VideoAllocRenderedFrame(&width, &height);
        if (!rgb || width <= 0 || height <= 0) {
            // Fail does not return, so the buffer is released first; free accepts the null of a
            // failed allocation.
            std::free(rgb);
            Fail("Cannot capture rendered display\n");
        }
        char head[64];
        const int n = std::snprintf(head, sizeof head, "P6\n%d %d\n255\n", width, height);
        // A binary PPM: the short text header, then three bytes per pixel, so 640 by 480 gives
        // 921600 bytes. Widening each factor first keeps the product out of int arithmetic.
        const char *why = WriteCapture(g_BootHostFramePath, head, size_t(n), rgb,
                                       size_t(width) * size_t(height) * 3);
        std::free(rgb);
        if (why) FailCapture("rendered capture", g_BootHostFramePath, why);
    }
}

void Boot_OpenHostAudioCapture(const char *path)
{
    // A stream written through the run, so it starts afresh; a FIFO or a
    // device at the name is refused rather than waited on.
    LumoRegularFailure why = LUMO_REGULAR_OK;
    const int fd = lumo_open_regular(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr, &why);
    if (fd < 0) {
        // errno is copied before any other call can change it.
        const int error = errno;
        FailCapture("audio capture", path, lumo_regular_reason(why, error));
    }
    s_audio = fdopen(fd, "wb");
    if (!s_audio) {
        const int error = errno;
        // A failed fdopen leaves the descriptor open, so it is closed by hand.
        close(fd);
        FailCapture("audio capture", path, std::strerror(error));
    }
    // Covers runs that end through std::exit, such as on a quit request. If registration fails,
    // the stream is closed here, since no handler will do it.
    if (std::atexit(Boot_CloseHostAudioCapture) != 0) {
        std::fclose(s_audio);
        s_audio = nullptr;
        Fail("Cannot register audio capture cleanup\n");
    }
    // Set last, so that the callback never runs without an open stream.
    Lumo_AudioSetCaptureCallback(Boot_CaptureHostAudio, s_audio);
}

void Boot_CaptureHostAudio(const int16_t *samples, int frames, void *user)
{
    FILE *f = static_cast<FILE *>(user);
    // Little-endian stereo frames, at most 1024 per write.
    uint8_t chunk[1024 * 4];
    // Each frame is two samples, hence four bytes. A call with 2500 frames writes 1024, 1024 and
    // 452; one with 0 writes nothing. A short write ends the run.
    for (int done = 0; done < frames;) {
        const int n = frames - done < 1024 ? frames - done : 1024;
        for (int i = 0; i < 2 * n; ++i) {
            const uint16_t v = uint16_t(samples[2 * done + i]);
            chunk[2 * i] = uint8_t(v);
            chunk[2 * i + 1] = uint8_t(v >> 8);
        }
        if (std::fwrite(chunk, 4, size_t(n), f) != size_t(n)) Fail("Cannot write audio capture\n");
        done += n;
    }
}

void Boot_CloseHostAudioCapture(void)
{
    // The callback is removed before the stream is closed, so that no new samples are sent to a
    // closed file. Clearing s_audio makes a second call harmless.
    Lumo_AudioSetCaptureCallback(nullptr, nullptr);
    FILE *f = s_audio;
    s_audio = nullptr;
    // fclose writes what is still buffered, so a full disk may show only here. Fail uses _Exit,
    // which matters because this runs as an atexit handler, where calling exit again is undefined.
    if (f && std::fclose(f) != 0) Fail("Cannot finish audio capture\n");
}
