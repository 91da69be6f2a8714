// The effect-module runner: slots, creation, commands, the stop functions,
// the per-frame passes and the per-scene set-up and tear-down of the classes.
#include "game/runtime/scripts/pm_runner.h"

#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "lumo/libgpu.h"

#include <vq/bytes_le.h>

// Runs effect modules in a fixed set of large and small slots, each holding one instance whose
// class supplies the create, command, draw, update and stop callbacks. Types from PM_TASK_CLASS up
// share a single class and differ by their task program. Pm_InitScene stamps the slots and sets
// the state bit without which the frame passes do nothing; Scene_LoadRoomAssets then fills a slot,
// and each pass draws its slots before updating them. Asset_UnloadTableEntries ends the scene by
// running the exit callbacks, clearing that bit and dropping the room's classes and programs.
const PmClass *g_PmCmdHandlerArray[PM_CLASSES];
// Indexed by type minus PM_TASK_CLASS, not by type.
const void *g_FieldFxTaskPrograms[PM_TASK_PROGRAMS];
// Filled by Pm_InitScene with the class table, the large slot area and the small slot area, in
// that order.
void *g_PmTables[3];

namespace
{

enum : uint32_t {
    GAME_FLAG_TEXTURES_PENDING = 0x8,
    GAME_FLAG_ACTION_EFFECTS = 0x10000,
    STATE_EFFECTS_SET_UP = 0x80,
};
// Types 108 to 114 are action effects whose programs are bound on demand. Programs from type 115
// and classes 8 to 84 belong to the room and are dropped at scene exit.
enum {
    kFirstActionFxType = 108,
    kLastActionFxType = 114,
    kLastStockProgramType = 114,
    kFirstRoomProgram = 115 - PM_TASK_CLASS,
    kFirstRoomClass = 8,
    kLastRoomClass = 84,
    kFirstSmallClass = 70,
    kPackEntry = 5, // the effect texture pack: archive entries 5 up to 6
    kFirstImageKey = 0x73DECD80,
};

// The effect-module work buffer: the large slots, then the small ones.
alignas(16)
    uint8_t s_PmWork[PM_LARGE_SLOTS * PM_LARGE_SLOT_BYTES + PM_LARGE_SLOTS * PM_SMALL_SLOT_BYTES];
// Work buffer 5, which receives the effect texture pack.
alignas(8) uint8_t s_EffectTexturePack[WORK_TEXTURE_PACK];
// Kept between calls because the loader starts the read in one call and uses the pack in a later
// one.
uint32_t s_EffectTexturePackBytes;

bool BadSlot(int slot)
{
    return slot < 0 || slot >= PM_SLOTS;
}

const PmClass *ClassOf(const PmInstance *p)
{
    // Every type from PM_TASK_CLASS up, including the 255 of a freed slot, resolves to the task
    // class. The result is null when the class is not installed.
    return g_PmCmdHandlerArray[p->type < PM_TASK_CLASS ? int(p->type) : int(PM_TASK_CLASS)];
}

void Stamp(PmInstance *p)
{
    // Only the common header is reset; the module's own bytes in the slot keep their old contents.
    p->state = PM_FREE;
    p->type = 255;
    p->arg_a = p->arg_b = 255;
    p->age = 0;
    p->owner = nullptr;
}

void ReleaseActionEffects(void)
{
    // Clearing the flag together with the seven programs makes the next creation of one of these
    // types bind them again.
    for (int t = kFirstActionFxType; t <= kLastActionFxType; ++t)
        g_FieldFxTaskPrograms[t - PM_TASK_CLASS] = nullptr;
    g_GameState.flags &= ~GAME_FLAG_ACTION_EFFECTS;
}

// Frees a slot, with the action-effect release for type 114.
void Free(PmInstance *p)
{
    // The type has to be read before Stamp overwrites it with 255.
    const bool action_fx = p->type == kLastActionFxType;
    Stamp(p);
    if (action_fx) ReleaseActionEffects();
}

// The room's class descriptor list (12-byte entries, class slot in byte 7).
uint32_t RoomClassList(const uint8_t **entries)
{
    const LoadedPack pack = {g_GameState.work_areas.room_pack, g_RoomPackBytes};
    uint32_t at = 0;
    // A room without a class list gives count 0 and a null list, which the caller's loop then
    // never reads.
    const uint32_t count = Asset_PackTable(&pack, ROOM_WORD_MODULES, 12, &at);
    *entries = count ? pack.data + at : nullptr;
    return count;
}

// Visits stock classes 0 to 7, the task class, then the classes the room lists. The callback can
// receive null for a class that is not installed, and a class listed twice is visited twice.
template <typename Op> void ForEachSceneClass(Op op)
{
    for (int c = 0; c < kFirstRoomClass; ++c)
        op(g_PmCmdHandlerArray[c]);
    op(g_PmCmdHandlerArray[PM_TASK_CLASS]);
    const uint8_t *list;
    const uint32_t count = RoomClassList(&list);
    for (uint32_t i = 0; i < count; ++i) {
        const int c = list[12 * i + 7];
        if (c >= kFirstRoomClass && c <= kLastRoomClass) op(g_PmCmdHandlerArray[c]);
    }
}

// Stops one slot for the stop passes: -23, -24, -1, stop's result; a slot
// in state 0 or 6 is freed without stop.
int StopForPass(PmInstance *p)
{
    if (p->state == PM_FREE || p->state == PM_PARKED) {
        Free(p);
        return 0;
    }
    if (p->type > PM_MAX_TYPE) return -23;
    const PmClass *c = ClassOf(p);
    if (!c) return -24;
    // On the error returns the slot is left as it was; once stop has been called, the slot is
    // freed whatever stop returned.
    if (!c->stop) return -1;
    const int rc = c->stop(p);
    Free(p);
    return rc;
}

template <typename Match> int StopPass(int first, int last, Match match)
{
    for (int s = first; s <= last; ++s) {
        PmInstance *p = Pm_Slot(s);
        if (!match(p)) continue;
        const int rc = StopForPass(p);
        // The first non-zero result ends the pass, so the slots after it are not visited.
        if (rc != 0) return rc;
    }
    return 0;
}

// Pixels of the room pack's effect images go straight to VRAM; each must
// lie inside the room pack.
int UploadRoomImages(void)
{
    const LoadedPack pack = {g_GameState.work_areas.room_pack, g_RoomPackBytes};
    // Image keys rise in steps of 4 and the first missing key ends the list, so a room without
    // images succeeds at once.
    for (uint32_t key = kFirstImageKey;; key += 4) {
        const uint8_t *e = Asset_FindTable08ByU32Key(&pack, key);
        if (!e) return 0;
        const uint64_t from = uint64_t(e - pack.data);
        if (from + 12 > pack.size) return -1;
        // The word at byte 4 holds a 24-bit pixel offset, counted from the entry itself, with the
        // height in its top byte, where 0 stands for 256. The word at byte 8 packs width, x and y
        // in 10, 11 and 11 bits: 0x200A0040 is width 64, x 640, y 256.
        const uint32_t offset = vq::ReadU32(e + 4) & 0xFFFFFF, packed = vq::ReadU32(e + 8);
        const int h = e[7] ? e[7] : 256;
        Rect r;
        r.w = int16_t(packed & 0x3FF);
        r.x = int16_t((packed >> 10) & 0x7FF);
        r.y = int16_t(packed >> 21);
        r.h = int16_t(h);
        const uint64_t bytes = uint64_t(r.w) * 2 * uint64_t(h);
        // VRAM is 1024 by 512 pixels of 16 bits. A 64 by 256 image at x 640, y 256 just fits,
        // ending at row 512, and needs 32768 bytes inside the pack.
        if (r.w == 0 || r.x + r.w > 1024 || r.y + h > 512 || from + offset + bytes > pack.size)
            return -1;
        LoadImage(&r, reinterpret_cast<const uint16_t *>(e + offset));
    }
}

} // namespace

PmInstance *Pm_Slot(int slot)
{
    if (BadSlot(slot)) return nullptr;
    // Large slots fill the front of the work buffer and small ones follow, each kind with its own
    // stride, so a slot number cannot be turned into an address with one multiplication.
    uint8_t *area = slot < PM_FIRST_SMALL_SLOT
                        ? s_PmWork + size_t(slot) * PM_LARGE_SLOT_BYTES
                        : s_PmWork + PM_LARGE_SLOTS * PM_LARGE_SLOT_BYTES +
                              size_t(slot - PM_FIRST_SMALL_SLOT) * PM_SMALL_SLOT_BYTES;
    return reinterpret_cast<PmInstance *>(area);
}

int FindSlot(int class_index)
{
    if (class_index < 0 || class_index > PM_MAX_TYPE) return -1;
    // Classes 70 to 84 search the small half; all others, the task class included, search the
    // large half. A full half gives -1 even when the other has room.
    const bool small = class_index >= kFirstSmallClass && class_index <= kLastRoomClass;
    const int first = small ? PM_FIRST_SMALL_SLOT : 0;
    for (int s = first; s < first + PM_LARGE_SLOTS; ++s)
        if (Pm_Slot(s)->state == PM_FREE) return s;
    return -1;
}

// Creates an instance of the type and returns its slot number, or a negative code with no slot
// taken.
int Scene_LoadRoomAssets(int type, FieldActor *owner)
{
    if (type < 0 || type > PM_MAX_TYPE) return -7;
    // This binding has to come before the program lookup below, which rejects a type whose program
    // is null.
    if (type >= kFirstActionFxType && type <= kLastActionFxType &&
        !(g_GameState.flags & GAME_FLAG_ACTION_EFFECTS)) {
        g_GameAreas.ActionFx_BindTaskPrograms();
        g_GameState.flags |= GAME_FLAG_ACTION_EFFECTS;
    }
    int rc;
    // Blocks until the texture loader stops reporting busy. From its first step the loader also
    // calls Pm_InitScene, so the slots are stamped before one is searched for.
    while ((rc = Asset_LoadTimTextures(0)) == 1) {
    }
    if (rc < 0) return -14;

    const int class_index = type < PM_TASK_CLASS ? type : int(PM_TASK_CLASS);
    const PmClass *c = g_PmCmdHandlerArray[class_index];
    const void *program = nullptr;
    if (type >= PM_TASK_CLASS) {
        if (type - PM_TASK_CLASS >= PM_TASK_PROGRAMS) return -8;
        program = g_FieldFxTaskPrograms[type - PM_TASK_CLASS];
        if (!program) return -8;
    }
    if (!c) return -8;
    if (!c->create) return -1;
    const int slot = FindSlot(class_index);
    if (slot < 0) return -3;
    PmInstance *p = Pm_Slot(slot);
    // The header is filled in and the task program bound before create runs, since create receives
    // the instance.
    p->state = PM_CREATED;
    p->type = uint8_t(type);
    p->arg_a = p->arg_b = 0;
    p->age = 0;
    p->owner = owner;
    if (program) g_GameAreas.FieldFx_BindTaskProgram(p, type - PM_TASK_CLASS);
    c->create(p);
    return slot;
}

int Pm_SendCmd(int slot, int command, int sub, intptr_t a, intptr_t b, intptr_t c)
{
    if (BadSlot(slot)) return -10;
    PmInstance *p = Pm_Slot(slot);
    // This also turns away freed slots, whose type is 255.
    if (p->type > PM_MAX_TYPE) return -11;
    const PmClass *k = ClassOf(p);
    if (!k) return -12;
    if (!k->command) return -1;
    // For this query a, b and c must be pointers to int32_t. They receive the two arguments and
    // the age, and the command still goes on to the class, which may overwrite them.
    if (command == 1 && sub == 0) {
        *reinterpret_cast<int32_t *>(a) = p->arg_a;
        *reinterpret_cast<int32_t *>(b) = p->arg_b;
        *reinterpret_cast<int32_t *>(c) = int32_t(p->age);
    }
    return k->command(p, command, sub, a, b, c);
}

int Pm_SetGetState(int slot, int get, intptr_t value)
{
    if (BadSlot(slot)) return -13;
    PmInstance *p = Pm_Slot(slot);
    // No type check: a freed slot (type 255) reads through the task class,
    // which stays bound, so a script waiting for state 0 sees it.
    if (!ClassOf(p)) return -15;
    // When reading, value is a pointer that receives the state. When writing, it is the new state,
    // and one out of range is ignored while the current state is returned.
    if (get) {
        *reinterpret_cast<int32_t *>(value) = p->state;
        return p->state;
    }
    if (value >= 0 && value <= PM_STOPPING) p->state = uint8_t(value);
    return p->state;
}

// Draws the instance; it changes no state itself. Free slots and those whose state is past
// PM_RUNNING are skipped with 0.
int Pm_Start(int slot)
{
    if (BadSlot(slot)) return -16;
    PmInstance *p = Pm_Slot(slot);
    if (p->state == PM_FREE || p->state > PM_RUNNING) return 0;
    if (p->type > PM_MAX_TYPE) return -17;
    const PmClass *c = ClassOf(p);
    if (!c) return -18;
    if (!c->draw) return -1;
    return c->draw(p);
}

int Pm_Exec(int slot)
{
    if (BadSlot(slot)) return -19;
    PmInstance *p = Pm_Slot(slot);
    // A new instance becomes running and gets its first update in the same call, with age still 0.
    if (p->state == PM_CREATED) p->state = PM_RUNNING;
    switch (p->state) {
    case PM_RUNNING: {
        if (p->type > PM_MAX_TYPE) return -20;
        const PmClass *c = ClassOf(p);
        if (!c) return -21;
        if (!c->update) return -1;
        const int rc = c->update(p);
        ++p->age;
        return rc;
    }
    // A requested stop takes two calls: the first moves the slot to PM_STOPPING, the second frees
    // it. The class's stop callback is not called on this path.
    case PM_STOP_REQUESTED:
        p->state = PM_STOPPING;
        return 0;
    case PM_STOPPING:
        Free(p);
        return 0;
    default:
        return 0;
    }
}

int Pm_Stop(int slot, FieldActor *owner, int force)
{
    if (BadSlot(slot)) return -22;
    PmInstance *p = Pm_Slot(slot);
    // Without force only the owner's own instance is stopped. Parked slots are left alone here,
    // whereas the stop passes free them.
    if (p->state == PM_FREE || p->state == PM_PARKED || (!force && p->owner != owner)) return 0;
    return StopForPass(p);
}

int Scene_FreeEntityTable(FieldActor *owner)
{
    // Free slots have a null owner, so a null argument would match them as well as unowned
    // instances.
    if (!owner) return -25;
    return StopPass(0, PM_SLOTS - 1, [owner](const PmInstance *p) { return p->owner == owner; });
}

int Pm_StopAll(void)
{
    // Stops only stock classes and stock task programs; the room's own classes and programs in the
    // large slots keep running.
    return StopPass(0, PM_LARGE_SLOTS - 1, [](const PmInstance *p) {
        return p->type < kFirstRoomClass ||
               (p->type >= PM_TASK_CLASS && p->type <= kLastStockProgramType);
    });
}

int Pm_StopLowerHalf(void)
{
    return StopPass(0, PM_LARGE_SLOTS - 1, [](const PmInstance *) { return true; });
}

int Pm_StopUpperHalf(void)
{
    return StopPass(PM_FIRST_SMALL_SLOT, PM_SLOTS - 1, [](const PmInstance *) { return true; });
}

int Pm_StopAllBoth(void)
{
    // The result of the lower half is dropped so that the upper half is stopped even when the
    // lower pass ended early.
    Pm_StopLowerHalf();
    return Pm_StopUpperHalf();
}

void Pm_RunBatch(void)
{
    if (!(g_GameStateBlock & STATE_EFFECTS_SET_UP)) return;
    g_GameAreas.Render_SetGteScreenOffset();
    for (int s = PM_FIRST_SMALL_SLOT; s < PM_SLOTS; ++s)
        Pm_Start(s);
    g_GameAreas.Render_ResetGteScreenOffset();
    // Drawing has already happened, so under the menu or the scripts-only state the small effects
    // stay visible but frozen.
    if (g_GameStateBlock & (STATE_FIELD_MENU | STATE_PLAYER_SCRIPTS_ONLY)) return;
    for (int s = PM_FIRST_SMALL_SLOT; s < PM_SLOTS; ++s)
        Pm_Exec(s);
}

void Pm_RunPrimary(void)
{
    if (!(g_GameStateBlock & STATE_EFFECTS_SET_UP)) return;
    g_GameAreas.Render_SetGteScreenOffset();
    for (int s = 0; s < PM_LARGE_SLOTS; ++s)
        Pm_Start(s);
    g_GameAreas.Render_ResetGteScreenOffset();
    if (g_GameStateBlock & STATE_FIELD_MENU) return;
    // The hold bit is read before every slot: an update that sets it holds
    // back the later slots.
    for (int s = 0; s < PM_LARGE_SLOTS; ++s) {
        const int type = Pm_Slot(s)->type;
        // In the scripts-only state, task types up to 114 are still updated while the other large
        // slots are held.
        if (!(g_GameStateBlock & STATE_PLAYER_SCRIPTS_ONLY) ||
            (type >= PM_TASK_CLASS && type <= kLastStockProgramType))
            Pm_Exec(s);
    }
}

void Pm_InitScene(void)
{
    if (g_GameStateBlock & STATE_EFFECTS_SET_UP) return;
    g_PmTables[0] = g_PmCmdHandlerArray;
    g_PmTables[1] = s_PmWork;
    g_PmTables[2] = s_PmWork + PM_LARGE_SLOTS * PM_LARGE_SLOT_BYTES;
    // All slots are stamped before the scene_init callbacks run, so those find the slots empty.
    for (int s = 0; s < PM_SLOTS; ++s)
        Stamp(Pm_Slot(s));
    ForEachSceneClass([](const PmClass *c) {
        if (c && c->scene_init) c->scene_init();
    });
    // Action programs count as unbound again, and the effect texture pack is marked as still to be
    // loaded for this scene.
    g_GameState.flags =
        (g_GameState.flags & ~GAME_FLAG_ACTION_EFFECTS) | GAME_FLAG_TEXTURES_PENDING;
    g_GameStateBlock |= STATE_EFFECTS_SET_UP;
}

int Asset_LoadTimTextures(int flag)
{
    // A failure sends the loader back to its first step: the pack stays
    // pending, so the next call that needs it reads it again, while calls
    // that do not need it (the field) are no longer held by a failed read.
    uint8_t &state = g_GameState.loader_states[LOADER_EFFECT_TEXTURES];
    switch (state) {
    case 0:
        Pm_InitScene();
        // Textures are read only when the caller asks with flag or a battle is on; otherwise the
        // call reports done and leaves them pending.
        if (!(g_GameState.flags & GAME_FLAG_TEXTURES_PENDING) ||
            !(flag || (g_GameStateBlock & STATE_BATTLE)))
            return 0;
        state = '4';
        [[fallthrough]];
    case '4': {
        // Neighbouring table entries give the pack's extent in 2048-byte sectors: entries of 100
        // and 130 mean 30 sectors, or 61440 bytes.
        const uint32_t first = g_VqImageSectorTable[kPackEntry];
        const uint32_t next = g_VqImageSectorTable[kPackEntry + 1];
        // The pack must fit its buffer, not only exist.
        if (next <= first || uint64_t(next - first) * 2048 > sizeof s_EffectTexturePack ||
            uint64_t(g_GameState.archive_lba) + next > UINT32_MAX ||
            CdRom_ReadSectorsFromLba(g_GameState.archive_lba + first, s_EffectTexturePack,
                                     next - first) < 0) {
            state = 0;
            return -1;
        }
        s_EffectTexturePackBytes = (next - first) * 2048;
        state = '5';
        return 1;
    }
    case '5': {
        // Negative is a failed read, positive still busy, and zero lets the upload follow in this
        // same call.
        const int poll = CdRom_PollReady();
        if (poll < 0) {
            state = 0;
            return -1;
        }
        if (poll) return 1;
        state = '6';
        [[fallthrough]];
    }
    default: {
        const LoadedPack pack = {s_EffectTexturePack, s_EffectTexturePackBytes};
        state = 0;
        g_GameState.flags &= ~GAME_FLAG_TEXTURES_PENDING;
        if (Asset_LoadPackTextures(&pack) < 0 || UploadRoomImages() < 0) return -1;
        return 0;
    }
    }
}

int Asset_UnloadTableEntries(void)
{
    if (g_GameStateBlock & STATE_EFFECTS_SET_UP) {
        // The walk over the scene's classes reads the room pack, so this must run while the pack
        // is still present. Without it nothing is cleared and the scene stays set up.
        if (!g_GameState.work_areas.room_pack) return -1;
        ForEachSceneClass([](const PmClass *c) {
            if (c && c->scene_exit) c->scene_exit();
        });
        g_GameStateBlock &= ~STATE_EFFECTS_SET_UP;
    }
    // The tables are emptied only after the exit callbacks, which are found through them. Stock
    // classes, the task class and programs below type 115 stay installed.
    for (int c = kFirstRoomClass; c <= kLastRoomClass; ++c)
        g_PmCmdHandlerArray[c] = nullptr;
    for (int p = kFirstRoomProgram; p < PM_TASK_PROGRAMS; ++p)
        g_FieldFxTaskPrograms[p] = nullptr;
    return 0;
}

void Pm_InstallModule(int slot, const void *table)
{
    // Only the pointer is stored, so the table must outlive its use. Slot PM_TASK_CLASS already
    // means program 0, which leaves the shared task class out of reach here; other numbers out of
    // range are ignored.
    if (slot >= 0 && slot < PM_TASK_CLASS)
        g_PmCmdHandlerArray[slot] = static_cast<const PmClass *>(table);
    else if (slot >= PM_TASK_CLASS && slot - PM_TASK_CLASS < PM_TASK_PROGRAMS)
        g_FieldFxTaskPrograms[slot - PM_TASK_CLASS] = table;
}
