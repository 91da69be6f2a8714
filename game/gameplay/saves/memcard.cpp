// The memory-card manager: the card driver probe of each port, the card
// file state machine (scan, previews, reads, writes, format) one step per
// menu frame, and the write of a save through a hidden temporary file that
// the mod host syncs and renames over the save, so a crash at any point
// leaves the old save or the new one.
#include "game/gameplay/saves/memcard.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_timer.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "lumo/kernel.h"
#include "lumo/lumo_file.h"
#include "game/runtime/game_state.h"
#include "mods/host/saves/vq_extension.h"
#include "platform/lumo_replace.h"

// One buffer serves both ports and both directions: a save is built here before its write starts,
// and a read collects the file here chunk by chunk.
uint8_t g_MemCardFileBuffer[SAVE_CARD_BYTES];
int32_t D_800A5D50;
namespace
{
// No file is open before the first reset either.
constexpr MemCardPortState NoFile(void)
{
    // A zeroed handle would count as an open file, because CloseFile closes anything from 0 up; -1
    // is the closed value.
    MemCardPortState p{};
    p.file_handle = -1;
    return p;
}
} // namespace
MemCardPortState g_MemCardPortStates[MEMCARD_PORTS] = {NoFile(), NoFile()};
// The pending write of each port. An all-zero entry means no write; DropWrite and
// MemCard_CommitWrite return it to that.
MemCardHostWrite card_writes[MEMCARD_PORTS];
uint8_t g_MemCardPreviewBuffers[MEMCARD_PORTS][MEMCARD_PREVIEW_BYTES];
// While g_McOpPending is set, MemCard_StepPortState starts no new card probe, so the drivers stay
// settled during file work. g_MemCardServicedPort names the one port whose turn it is to be
// probed.
int32_t g_McOpPending, g_MemCardServicedPort;
MemCardPortState *g_MemCardActiveState;
int32_t g_MemCardActiveBytesRemaining;
// The port with an open format prompt plus one, so that 0 can mean no prompt.
int32_t g_MemCardActivePortOneBased;
// Above 0 it counts frames after a good format, 0 means nothing to report, -1 a failed format, and
// -2 a card that was lost while waiting.
int32_t g_MemCardSavePollTimeout;
// Non-zero when the running scan should end in the slot list rather than just record what the card
// holds.
int32_t g_MemCardReadContext;
int32_t g_MemCardConnectDebounce, g_MemCardConnectPending[MEMCARD_PORTS];
MemCardCallbackFn g_MemCardDelayedCallback;
int32_t g_MemCardDelayedFrames;

namespace
{

constexpr int kEvents = 8;
constexpr int kRetries = 10, kTransferRetries = 30;
constexpr int kFormatSettleFrames = 12;
constexpr char kTempPrefix[] = ".vq-save-";
constexpr char kGamePrefix[] = "VEDEZO-04913";
// Twelve prefix characters, six zeros, the clear-data digit at index 18 and the slot letter at
// index 19 make up the full 20.
constexpr int kNameBytes = 20;
// GameFlags while a card dialog runs; 0x8000 also blocks the pause.
constexpr uint32_t kCardDialogFlags = 0x4000 | 0x8000;

// Card event flags; the callbacks only set them, the driver probe takes them.
int s_sw_io_end, s_sw_new_card, s_sw_removed;
int s_hw_io_end, s_hw_error, s_hw_new_card;
long s_events[kEvents]; // software card: I/O end, error, timeout, new card; then hardware
bool s_events_open;

/// An event callback: sets its flag.
template <int *Flag> long SetFlag(void)
{
    *Flag = 1;
    return 0;
}

// Called before _card_info and _card_load, so a flag seen afterwards belongs to that request and
// not to an earlier one.
void ClearSwEvents(void)
{
    for (int i = 0; i < 4; ++i)
        TestEvent(s_events[i]);
    s_sw_io_end = s_sw_new_card = s_sw_removed = 0;
}

// The hardware events occupy the second half of s_events, in the order MemCard_InitManager opens
// them.
void ClearHwEvents(void)
{
    for (int i = 4; i < kEvents; ++i)
        TestEvent(s_events[i]);
    s_hw_io_end = s_hw_error = s_hw_new_card = 0;
}

int PortOf(const MemCardPortState *p)
{
    return int(p - g_MemCardPortStates);
}

MemCardPortState &Other(int port)
{
    // The exclusive or swaps 0 and 1, so this holds for exactly two ports.
    return g_MemCardPortStates[port ^ 1];
}

uint16_t U16(const uint8_t *p)
{
    // Built byte by byte, so the buffer needs no alignment and the value is little-endian on any
    // host: bytes 0x34, 0x12 give 0x1234.
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

/// The card path of `slot` with clear-data digit `clear` in g_MemCardFilePath.
void FormatCardPath(int port, int clear, int slot)
{
    // Clear digit 1 and slot 2 end the name in "1C". The path buffer is global and shared by both
    // ports, so each step formats it anew before use.
    snprintf(g_MemCardFilePath, sizeof g_MemCardFilePath, g_MemCardFilenameFormatPtr, port,
             '0' + (clear ? 1 : 0), 'A' + slot);
}

/// Closes the stream, removes a created temporary file and forgets the write.
void DropWrite(MemCardHostWrite &w)
{
    // The stream is closed before the file is removed, since some platforms refuse to delete an
    // open file. The created flag keeps a file that this write did not make from being deleted.
    if (w.stream) SDL_CloseIO(static_cast<SDL_IOStream *>(w.stream));
    if (w.created) SDL_RemovePath(w.temp_path);
    memset(&w, 0, sizeof w);
}

/// The mod host renames the synced temporary file over the save: committed
/// (true), or the staging is cancelled and the temporary file removed.
bool PublishOrCancel(const char *temp, const char *final_path, bool write_ok, bool created)
{
    // A failed write skips the publish call altogether, so an incomplete file cannot replace the
    // save.
    if (write_ok && vq_mod_save_publish(temp, final_path) != 0) {
        vq_mod_save_committed(final_path);
        return true;
    }
    vq_mod_save_cancelled();
    if (created) remove(temp);
    return false;
}

void EndTransfer(MemCardPortState &p)
{
    // The other port may own the progress display, so it is cleared only when it points at this
    // one.
    if (g_MemCardActiveState == &p) g_MemCardActiveState = nullptr;
}

void CloseFile(MemCardPortState &p)
{
    // May be called repeatedly: the handle becomes -1 after the first close and later calls do
    // nothing.
    if (p.file_handle >= 0) lumo_close(p.file_handle);
    p.file_handle = -1;
}

/// A failing step: again next frame while the counter allows it, else the
/// operation is dropped and its failure shown.
void Retry(MemCardPortState &p)
{
    // A counter of 10 lets ten failures pass and gives up on the eleventh. Callers that must not
    // retry set it to -1 first, which drops the operation at once.
    if (p.retry_counter-- > 0) return;
    const bool present = (p.flags & MEMCARD_FLAG_PRESENT) != 0;
    const int operation = p.operation;
    MemCard_AbortActiveOperation(&p);
    if (present) {
        if (operation == MEMCARD_OP_READ)
            Menu_CreateNotificationDialog(62, 0);
        else if (operation == MEMCARD_OP_WRITE)
            Menu_CreateTwoLineDialog(61, 63);
    }
    // The abort above leaves the port in MEMCARD_IDLE; this replaces it with MEMCARD_KNOWN, where
    // the next update aborts again only if the card is no longer cleanly present.
    p.operation = MEMCARD_OP_NONE;
    p.state = MEMCARD_KNOWN;
}

/// Steps that need the card: anything but exactly present-and-formatted
/// drops the operation without a dialog.
bool NeedCard(MemCardPortState &p)
{
    if (p.flags == MEMCARD_FLAG_PRESENT) return true;
    // The abort has already changed the port's state, so callers must return on false without
    // touching the operation further.
    MemCard_AbortActiveOperation(&p);
    return false;
}

/// Waits until this port's driver is ready and the other's idle or ready.
bool CardsIdle(int port)
{
    const int other = Other(port).driver_state;
    return g_MemCardPortStates[port].driver_state == MEMCARD_DRIVER_READY &&
           (other == MEMCARD_DRIVER_NONE || other == MEMCARD_DRIVER_READY);
}

/// The file name part of a host path.
const char *BaseName(const char *path)
{
    // Both separators count, so the result can be compared with the bare names a directory listing
    // gives. A path without any is returned whole.
    const char *name = path;
    for (const char *c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return name;
}

// The one-shot write's temporary file between its write and its publication.
char s_oneshot_temp[MEMCARD_PATH_BYTES];

/// True while this process still holds the temporary file `name`.
bool HeldTemp(const char *name)
{
    // Lets the sweep spare temporary files still in use: the dialog writes of both ports here, and
    // the one-shot write below.
    for (const MemCardHostWrite &w : card_writes)
        if (w.created && strcmp(BaseName(w.temp_path), name) == 0) return true;
    return s_oneshot_temp[0] && strcmp(BaseName(s_oneshot_temp), name) == 0;
}

bool IsSaveTemp(const char *name)
{
    const size_t len = strlen(name), prefix = sizeof kTempPrefix - 1;
    // The length test comes first so that prefix and suffix cannot overlap: ".vq-save-.tmp" is
    // refused for having nothing between them, ".vq-save-0-5.tmp" is accepted.
    return len > prefix + 4 && memcmp(name, kTempPrefix, prefix) == 0 &&
           strcmp(name + len - 4, ".tmp") == 0;
}

SDL_EnumerationResult CollectTemp(void *out, const char *, const char *name)
{
    // Names are only gathered here; SweepStaleTemps deletes them once the listing is over, so the
    // directory does not change while it is being walked.
    if (IsSaveTemp(name) && !HeldTemp(name))
        static_cast<std::vector<std::string> *>(out)->push_back(name);
    return SDL_ENUM_CONTINUE;
}

/// Removes the save temporaries a crash left in the port's card folder: a
/// crash between a temporary file's creation and its rename leaves it
/// behind, and nothing else ever would. Saves themselves are never touched.
void SweepStaleTemps(int port)
{
    char device[] = "bu00:";
    device[2] = char('0' + port);
    char dir[MEMCARD_PATH_BYTES];
    Lumo_AdjustPath(dir, device, sizeof dir);
    std::vector<std::string> stale;
    // A folder that cannot be listed is left as it is; the scan or write that asked for the sweep
    // carries on.
    if (!dir[0] || !SDL_EnumerateDirectory(dir, CollectTemp, &stale)) return;
    const size_t len = strlen(dir);
    const bool slash = dir[len - 1] == '/' || dir[len - 1] == '\\';
    for (const std::string &name : stale) {
        const std::string path = std::string(dir) + (slash ? "" : "/") + name;
        SDL_PathInfo info;
        // The type is checked so that a directory bearing such a name is left in place.
        if (SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE)
            SDL_RemovePath(path.c_str());
    }
}

// Only queues the scan: MEMCARD_WAIT_READY holds it back until the drivers have settled, then
// next_state takes over. The current menu node is saved and cleared here; the branches of StepScan
// that open the list or the error dialog restore it.
void StartScan(MemCardPortState &p, int with_list)
{
    p.state = MEMCARD_WAIT_READY;
    p.next_state = MEMCARD_SCAN;
    p.retry_counter = kRetries;
    MenuWidget_SaveAndSetCurrentNode(nullptr);
    g_MemCardReadContext = with_list;
}

/// One directory entry: a temporary file of this manager is skipped; a save
/// of this game marks its slot; every other entry counts its blocks.
void ScanEntry(MemCardPortState &p, const CardDirEntry &e)
{
    // The name is NUL-terminated only when shorter than 20 characters.
    const size_t len = strnlen(e.name, kNameBytes);
    // Tested before the block count, so a save being written does not take up room in the listing.
    if (len >= sizeof kTempPrefix - 1 && memcmp(e.name, kTempPrefix, sizeof kTempPrefix - 1) == 0)
        return;
    // All 20 characters must be there before indexes 18 and 19 are read. A name ending in "1C"
    // marks slot 2 with its clear flag set.
    if (len == kNameBytes && memcmp(e.name, kGamePrefix, sizeof kGamePrefix - 1) == 0 &&
        e.name[19] >= 'A' && e.name[19] <= 'O') {
        MemCardSlotEntry &s = p.slots[e.name[19] - 'A'];
        s.status = MEMCARD_SLOT_SAVE;
        s.ready = 0;
        s.clear_flag = e.name[18] != '0';
        p.has_saves = 1;
    }
    // A file of 2 MiB or more fills the card; the count never wraps to empty.
    const int blocks = std::max(e.size, 0) / SAVE_CARD_BYTES;
    // Whole blocks only: 16384 bytes add 2, and a file under 8192 adds none. The cap keeps the sum
    // within its single byte.
    p.blocks_used = uint8_t(std::min(int(p.blocks_used) + blocks, 255));
}

// Rebuilds the port's slot table from the directory, works out which free slots have no room left,
// and then either stops at MEMCARD_LISTED or opens the slot list and starts the previews.
void StepScan(MemCardPortState &p)
{
    const int port = PortOf(&p);
    char pattern[] = "bu00:*";
    pattern[2] = char('0' + port);
    SweepStaleTemps(port);
    // With a count of 0, MemCard_GetSlot refuses every slot until the table is complete again.
    p.slot_count = 0;
    p.slot = MEMCARD_SLOT_NONE;
    p.has_saves = p.preview_step = p.operation = p.blocks_used = 0;
    for (MemCardSlotEntry &s : p.slots)
        s.status = MEMCARD_SLOT_FREE;
    CardDirEntry e;
    if (firstfile(pattern, &e) == nullptr) {
        // No first entry may mean an empty card or one that cannot be read yet, so it is tried on
        // ten frames in all before the card is taken as empty.
        if (--p.retry_counter > 0) return;
    } else {
        do
            ScanEntry(p, e);
        while (nextfile(&e) != nullptr);
    }
    p.retry_counter = 0;
    int taken = 0;
    for (MemCardSlotEntry &s : p.slots) {
        // A free slot has nothing to preview, so it is ready at once. A save stays unready until
        // StorePreview has read it.
        if (s.status == MEMCARD_SLOT_FREE)
            s.ready = 1;
        else
            ++taken;
    }
    // What is left are blocks held by other files. Three one-block saves beside a two-block
    // foreign file give 5 - 3 = 2, so the two highest free slots are marked as having no room.
    int n = int(p.blocks_used) - taken;
    for (int i = MEMCARD_SLOTS - 1; i >= 0 && n > 0; --i) {
        if (p.slots[i].status != MEMCARD_SLOT_FREE) continue;
        p.slots[i].status = MEMCARD_SLOT_NO_ROOM;
        --n;
    }
    p.slot_count = MEMCARD_SLOTS;
    if (!g_MemCardReadContext) {
        p.state = MEMCARD_LISTED;
        g_McOpPending = 0;
    } else if (MemCard_CanStartSave(port)) {
        p.state = MEMCARD_NEXT_PREVIEW;
        p.retry_counter = kRetries;
        MenuWidget_RestoreSavedCurrentNode();
        // The slot the list returns becomes the centre of the preview search, so the cells around
        // it are filled first.
        p.base_slot = uint8_t(Menu_CreateSaveSlotListView(port, MEMCARD_SLOTS));
    } else {
        MenuWidget_RestoreSavedCurrentNode();
        Menu_ShowMemCardErrorDialog(port);
        p.state = MEMCARD_KNOWN;
        g_McOpPending = 0;
    }
}

/// A failing preview step: again next frame while the counter allows it.
/// Then that save (cut short, unreadable, or listed under a name longer than
/// the card's 20 characters) keeps a blank cell that cannot be chosen, and
/// the search goes on: one damaged file must not close the slot list and so
/// shut the player out of every other slot of the card.
void RetryPreview(MemCardPortState &p)
{
    // While tries remain, preview_step stays put and the same slot is tried again on the next
    // frame.
    if (p.retry_counter-- > 0) return;
    CloseFile(p);
    ++p.preview_step;
    p.retry_counter = kRetries;
    p.state = MEMCARD_NEXT_PREVIEW;
}

// Finds the next unready slot and opens its file; the read itself starts on the following frame.
// Slots are visited outward from base_slot, alternating upward and downward: from 5 the order is
// 5, 6, 4, 7, 3. Twice the slot count of steps reaches both ends from any start.
void StepNextPreview(MemCardPortState &p)
{
    const int port = PortOf(&p);
    while (p.preview_step < 2 * p.slot_count) {
        const int step = p.preview_step;
        const int slot = step & 1 ? p.base_slot + (step + 1) / 2 : p.base_slot - step / 2;
        // One side runs past the end of the table before the other, so steps outside it are
        // skipped along with slots already filled.
        if (slot < 0 || slot >= MEMCARD_SLOTS || p.slots[slot].ready) {
            ++p.preview_step;
            continue;
        }
        p.slot = uint8_t(slot);
        FormatCardPath(port, p.slots[slot].clear_flag, slot);
        p.file_handle = lumo_open(g_MemCardFilePath, LUMO_O_RDONLY);
        // The preview starts 256 bytes into the save; the offsets in StorePreview count from
        // there.
        if (p.file_handle < 0 || lumo_lseek(p.file_handle, 256, SEEK_SET) != 256) {
            CloseFile(p);
            RetryPreview(p);
            return;
        }
        p.state = MEMCARD_PREVIEW_READ;
        // Each port has its own preview buffer, so a preview does not touch g_MemCardFileBuffer.
        p.transfer = g_MemCardPreviewBuffers[port];
        p.bytes_left = MEMCARD_PREVIEW_BYTES;
        p.retry_counter = kTransferRetries;
        return;
    }
    // Nothing is left to preview. Clearing the pending flag lets the driver probe run again.
    p.slot = MEMCARD_SLOT_NONE;
    p.state = MEMCARD_KNOWN;
    g_McOpPending = 0;
}

/// Reads up to `chunk` bytes of the transfer: false when the read failed.
bool ReadChunk(MemCardPortState &p, int chunk)
{
    const long got = lumo_read(p.file_handle, p.transfer, std::min<long>(p.bytes_left, chunk));
    // End of file counts as a failure too. Otherwise a save that was cut short would never bring
    // bytes_left to 0 and the read would never end.
    if (got < 1) return false;
    p.transfer += got;
    p.bytes_left = int16_t(p.bytes_left - got);
    return true;
}

// Copies the fields the slot list shows out of the raw preview and marks the slot ready, which is
// what makes MemCard_GetSlot hand it out.
void StorePreview(MemCardPortState &p)
{
    const int port = PortOf(&p);
    CloseFile(p);
    if (p.slot < MEMCARD_SLOTS) {
        MemCardSlotEntry &s = p.slots[p.slot];
        if (s.status == MEMCARD_SLOT_SAVE) {
            const uint8_t *b = g_MemCardPreviewBuffers[port];
            memcpy(s.short_name, b, sizeof s.short_name);
            s.play_seconds = U32(b + 8);
            s.game_seconds = U32(b + 12);
            memcpy(s.name, b + 16, sizeof s.name);
            s.window_colour = U32(b + 100);
            s.hp = U16(b + 40);
            s.max_hp = U16(b + 38);
            s.level = b[42];
            s.new_game_count = b[43];
            s.story_day = U16(b + 92);
            s.map = U16(b + 94);
        }
        s.ready = 1;
    }
    ++p.preview_step;
    if (p.preview_step < 2 * p.slot_count) {
        // Goes back for the next slot with g_McOpPending still set; it is cleared only when the
        // steps have run out.
        p.state = MEMCARD_NEXT_PREVIEW;
    } else {
        p.state = MEMCARD_KNOWN;
        g_McOpPending = 0;
    }
}

void StepReplace(MemCardPortState &p)
{
    const int port = PortOf(&p);
    MemCardHostWrite &w = card_writes[port];
    DropWrite(w);
    FormatCardPath(port, p.slots[p.slot].clear_flag, p.slot);
    // The old save's path is noted before StepCreateTemp changes clear_flag. If the clear digit
    // differs, the new save gets another name and MemCard_CommitWrite needs this path to remove
    // the old file.
    Lumo_AdjustPath(w.previous_path, g_MemCardFilePath, sizeof w.previous_path);
    p.state = MEMCARD_CREATE_TEMP;
    p.retry_counter = kRetries;
}

void StepCreateTemp(MemCardPortState &p)
{
    const int port = PortOf(&p);
    MemCardHostWrite &w = card_writes[port];
    MemCardSlotEntry &s = p.slots[p.slot];
    // From here the slot carries the flag of the save being written, and the later steps build the
    // path from it.
    s.clear_flag = uint8_t(Save_GetTitleStyleFlag() ? 1 : 0);
    FormatCardPath(port, s.clear_flag, p.slot);
    // A stream that is already open is kept, so coming back to this step does not create a second
    // temporary file.
    if (!w.stream) {
        SweepStaleTemps(port);
        Lumo_AdjustPath(w.final_path, g_MemCardFilePath, sizeof w.final_path);
        const char *slash = strrchr(w.final_path, '/');
        const char *back = strrchr(w.final_path, '\\');
        if (back && (!slash || back > slash)) slash = back;
        // The length includes the separator: for "cards/a/X" it is 8, which keeps "cards/a/". The
        // temporary file thus lands beside the save, and the rename stays within one folder.
        const int dir = slash ? int(slash - w.final_path + 1) : 0;
        const char *final_path = w.final_path;
        char temp[MEMCARD_TEMP_PATH_BYTES];
        const int n = snprintf(temp, sizeof temp, "%.*s.vq-save-%u-%llu.tmp", dir, final_path,
                               unsigned(port), static_cast<unsigned long long>(SDL_GetTicksNS()));
        if (n >= 0 && n < int(sizeof temp)) memcpy(w.temp_path, temp, size_t(n) + 1);
        // Exclusive creation: a file already there (another writer's, or a
        // crash's leftover) is never truncated or taken over.
        if (n < 0 || n >= int(sizeof w.temp_path) ||
            (w.stream = SDL_IOFromFile(w.temp_path, "wbx")) == nullptr) {
            Retry(p);
            return;
        }
        // Set only after the exclusive open succeeded, so the clean-up deletes just the file this
        // write made.
        w.created = 1;
    }
    p.file_handle = -1;
    p.state = MEMCARD_WRITE_SETUP;
    p.retry_counter = kRetries;
}

// Sends one chunk per frame from the buffer Save_BuildCardFile filled. After the last chunk it
// commits in the same call.
void StepWrite(MemCardPortState &p)
{
    MemCardHostWrite &w = card_writes[PortOf(&p)];
    if (!w.stream) {
        Retry(p);
        return;
    }
    const size_t n = size_t(std::min<int>(p.bytes_left, MEMCARD_CHUNK_BYTES));
    const size_t put = SDL_WriteIO(static_cast<SDL_IOStream *>(w.stream), p.transfer, n);
    if (put < n) {
        // A short write means the stream's buffered bytes were dropped with
        // the failed flush: writing on would publish a file with a hole, so
        // the save fails now instead of being retried.
        p.retry_counter = -1;
        Retry(p);
        return;
    }
    p.transfer += put;
    p.bytes_left = int16_t(p.bytes_left - int(put));
    if (p.bytes_left > 0) return;
    if (MemCard_CommitWrite(&p)) {
        p.file_handle = -1;
        // Save_StartWriteSlot left the slot unready and the search centred on it, so this reads
        // the new save back for its cell. g_McOpPending stays set until that search ends.
        p.state = MEMCARD_NEXT_PREVIEW;
        p.operation = MEMCARD_OP_NONE;
        EndTransfer(p);
        Menu_DestroyMemCardProgressWidget();
        Menu_CreateNotificationDialog(83, 0);
        return;
    }
    // The commit has already dropped the write, so there is nothing to try again; -1 makes Retry
    // show the failure at once.
    p.retry_counter = -1;
    Retry(p);
}

void StepFormat(MemCardPortState &p)
{
    char device[16];
    snprintf(device, sizeof device, "bu%ld0:", long(PortOf(&p)));
    // Only records the outcome. StepFormatResult reports it on a later frame, after the settle
    // count or straight away for a failure.
    g_MemCardSavePollTimeout = format(device) ? kFormatSettleFrames : -1;
    p.flags &= uint8_t(~MEMCARD_FLAG_UNFORMATTED);
    g_McOpPending = 0;
    p.state = MEMCARD_IDLE;
}

// Carries one port's operation forward by at most one step per call. Steps that use the card first
// go through NeedCard, so a card pulled at any point ends the operation there.
void MemCard_UpdateSaveState(MemCardPortState &p)
{
    const int port = PortOf(&p);
    switch (p.state) {
    case MEMCARD_WAIT_READY:
        if (!NeedCard(p) || !CardsIdle(port)) return;
        // Set only now, because the probe must keep running until both drivers have settled; after
        // this it starts no new request.
        g_McOpPending = 1;
        p.state = p.next_state;
        return;
    case MEMCARD_SCAN:
        if (NeedCard(p)) StepScan(p);
        return;
    case MEMCARD_NEXT_PREVIEW:
        if (NeedCard(p)) StepNextPreview(p);
        return;
    case MEMCARD_PREVIEW_READ:
        if (!NeedCard(p)) return;
        if (!ReadChunk(p, MEMCARD_PREVIEW_BYTES))
            RetryPreview(p);
        else if (p.bytes_left <= 0)
            p.state = MEMCARD_PREVIEW_STORE;
        return;
    case MEMCARD_PREVIEW_STORE:
        if (NeedCard(p)) StorePreview(p);
        return;
    case MEMCARD_OPEN_READ:
        if (!NeedCard(p)) return;
        FormatCardPath(port, p.slots[p.slot].clear_flag, p.slot);
        p.file_handle = lumo_open(g_MemCardFilePath, LUMO_O_RDONLY);
        if (p.file_handle < 0) {
            Retry(p);
            return;
        }
        p.retry_counter = kTransferRetries;
        p.state = MEMCARD_READ;
        return;
    case MEMCARD_READ:
        if (!NeedCard(p)) return;
        if (!ReadChunk(p, MEMCARD_CHUNK_BYTES)) {
            Retry(p);
            return;
        }
        if (p.bytes_left > 0) return;
        // The file is closed, the progress pointer cleared and the pending flag dropped before the
        // load runs, so the load begins with the port at rest.
        CloseFile(p);
        p.state = MEMCARD_KNOWN;
        p.operation = MEMCARD_OP_NONE;
        EndTransfer(p);
        g_McOpPending = 0;
        Save_LoadCardFileIntoRuntime();
        return;
    case MEMCARD_REPLACE:
        if (NeedCard(p)) StepReplace(p);
        return;
    case MEMCARD_CREATE_TEMP:
        if (NeedCard(p)) StepCreateTemp(p);
        return;
    case MEMCARD_WRITE_SETUP:
        if (!NeedCard(p)) return;
        FormatCardPath(port, p.slots[p.slot].clear_flag, p.slot);
        if (!card_writes[port].stream) {
            Retry(p);
            return;
        }
        p.state = MEMCARD_WRITE;
        // The transfer pointer goes back to the start of the buffer, to match the full bytes_left
        // set by Save_StartWriteSlot.
        p.transfer = g_MemCardFileBuffer;
        p.retry_counter = kTransferRetries;
        return;
    case MEMCARD_WRITE:
        if (NeedCard(p)) StepWrite(p);
        return;
    case MEMCARD_KNOWN:
        // The abort puts the port in MEMCARD_IDLE, and a card inserted later is scanned again from
        // there.
        if (p.flags != MEMCARD_FLAG_PRESENT) MemCard_AbortActiveOperation(&p);
        return;
    case MEMCARD_FORMAT_REQUEST:
        // Formatting needs a card that is present and known to be unformatted. Any other state,
        // including a card formatted in the meantime, is reported as a failed format.
        if (p.flags != (MEMCARD_FLAG_PRESENT | MEMCARD_FLAG_UNFORMATTED)) {
            g_MemCardSavePollTimeout = -1;
            p.state = MEMCARD_IDLE;
            return;
        }
        if (!CardsIdle(port)) return;
        g_McOpPending = 1;
        p.state = MEMCARD_FORMAT;
        return;
    case MEMCARD_FORMAT:
        StepFormat(p);
        return;
    default:
        return;
    }
}

void FlipServicedPort(void)
{
    g_MemCardServicedPort ^= 1;
}

void IssueClear(MemCardPortState &p, int port)
{
    ClearHwEvents();
    _card_clear(port * 16);
    p.driver_state = MEMCARD_DRIVER_CLEAR;
}

// Probes one port: info first, then clear and load for a card not yet known. The event flags are
// shared by both ports, so one port is probed at a time, and each path back to NONE or READY
// passes the turn to the other.
void MemCard_StepPortState(int port)
{
    MemCardPortState &p = g_MemCardPortStates[port];
    switch (p.driver_state) {
    case MEMCARD_DRIVER_NONE:
    case MEMCARD_DRIVER_READY:
        // No card wipes every flag, whereas READY only adds the present bit and so keeps an
        // unformatted mark.
        p.flags =
            p.driver_state == MEMCARD_DRIVER_NONE ? 0 : uint8_t(p.flags | MEMCARD_FLAG_PRESENT);
        if (!g_McOpPending && g_MemCardServicedPort == port) {
            ClearSwEvents();
            // The port sits in the high digit of the channel number, so port 1 is channel 0x10.
            _card_info(port * 16);
            p.driver_state = MEMCARD_DRIVER_INFO;
        }
        return;
    case MEMCARD_DRIVER_INFO:
        if (s_sw_io_end) {
            // A card already known needs no more than this answer. One not yet marked present
            // still has to go through clear and load.
            if (p.flags & MEMCARD_FLAG_PRESENT) {
                p.driver_state = MEMCARD_DRIVER_READY;
                FlipServicedPort();
            } else {
                IssueClear(p, port);
            }
        } else if (s_sw_removed) {
            p.driver_state = MEMCARD_DRIVER_NONE;
            p.flags &= uint8_t(~MEMCARD_FLAG_UNFORMATTED);
            FlipServicedPort();
        } else if (s_sw_new_card) {
            IssueClear(p, port);
        }
        return;
    case MEMCARD_DRIVER_CLEAR:
        if (s_hw_io_end) {
            ClearSwEvents();
            _card_load(port * 16);
            p.driver_state = MEMCARD_DRIVER_LOAD;
        } else if (s_hw_error || s_hw_new_card) {
            p.driver_state = MEMCARD_DRIVER_NONE;
            FlipServicedPort();
        }
        return;
    case MEMCARD_DRIVER_LOAD:
        if (s_sw_io_end) {
            p.driver_state = MEMCARD_DRIVER_READY;
            // With a card dialog open no background scan is started; the present flag then comes
            // from the READY case on the next call.
            if (!Menu_IsMemCardDialogOpen()) {
                p.flags |= MEMCARD_FLAG_PRESENT;
                if (p.state == MEMCARD_IDLE || p.state == MEMCARD_KNOWN) StartScan(p, 0);
            }
            FlipServicedPort();
        } else if (s_sw_removed) {
            p.driver_state = MEMCARD_DRIVER_NONE;
            FlipServicedPort();
        } else if (s_sw_new_card) {
            p.driver_state = MEMCARD_DRIVER_READY;
            // A new-card event in answer to the load marks the card unformatted. Together with the
            // present bit this is the exact pair MEMCARD_FORMAT_REQUEST asks for.
            p.flags |= MEMCARD_FLAG_UNFORMATTED;
            FlipServicedPort();
        }
        return;
    default:
        return;
    }
}

/// Format result: counts down after a format, then reports it.
void StepFormatResult(void)
{
    if (g_MemCardSavePollTimeout == 0) return;
    const int prompted = g_MemCardActivePortOneBased - 1;
    const int driver =
        prompted >= 0 && prompted < MEMCARD_PORTS ? g_MemCardPortStates[prompted].driver_state : -1;
    if (driver == MEMCARD_DRIVER_INFO || driver == MEMCARD_DRIVER_READY) {
        // A count of 12 returns early eleven times and goes on at the twelfth. A value of -1
        // passes straight through.
        if (g_MemCardSavePollTimeout > 0 && --g_MemCardSavePollTimeout > 0) return;
    } else {
        // The driver lost the card or is identifying it anew, so neither result applies and the
        // prompt is closed without a message.
        g_MemCardSavePollTimeout = -2;
    }
    Menu_DestroyMemCardProgressWidget();
    if (g_MemCardSavePollTimeout == -1) {
        Menu_CreateNotificationDialog(60, 0);
        Menu_SetDeferredCallback(MemCard_ClearActivePrompt);
    } else if (g_MemCardSavePollTimeout == 0) {
        Menu_CreateNotificationDialog(82, 0);
        Menu_SetDeferredCallback(MemCard_StartActivePortRead);
    } else {
        MemCard_ClearActivePrompt();
    }
    g_MemCardSavePollTimeout = 0;
}

/// A format prompt of a card that went away is closed.
void CheckPromptedCard(int port)
{
    // Only the port that owns the prompt may close it, so removing the other card has no effect
    // here.
    if (g_MemCardActivePortOneBased != port + 1) return;
    if (g_MemCardPortStates[port].flags & MEMCARD_FLAG_PRESENT) return;
    Menu_NavToSaveConfirmDialog();
    Menu_CloseNotificationDialogs();
    MemCard_ClearActivePrompt();
}

// Stops running previews before a transfer starts or the dialog closes. Files opened by a full
// read are left alone, since the two states tested belong to previews.
void ClosePreviewFiles(void)
{
    for (MemCardPortState &p : g_MemCardPortStates) {
        if (p.state != MEMCARD_PREVIEW_READ && p.state != MEMCARD_PREVIEW_STORE) continue;
        CloseFile(p);
        p.state = MEMCARD_KNOWN;
    }
}

void SetActiveTransfer(MemCardPortState &p)
{
    g_MemCardActiveState = &p;
    g_MemCardActiveBytesRemaining = SAVE_CARD_BYTES;
}

} // namespace

// --- Start and reset ---

void MemCard_InitManager(void)
{
    // The events are opened once per process; later calls only clear the port flags. Error and
    // timeout share a callback, so the probe treats both as a removed card or a failed clear.
    if (!s_events_open) {
        static const long kSpecs[4] = {0x4, 0x8000, 0x100, 0x2000};
        static const KernelHandler kSw[4] = {SetFlag<&s_sw_io_end>, SetFlag<&s_sw_removed>,
                                             SetFlag<&s_sw_removed>, SetFlag<&s_sw_new_card>};
        static const KernelHandler kHw[4] = {SetFlag<&s_hw_io_end>, SetFlag<&s_hw_error>,
                                             SetFlag<&s_hw_error>, SetFlag<&s_hw_new_card>};
        Con_EnterCriticalSection();
        for (int i = 0; i < 4; ++i) {
            s_events[i] = OpenEvent(KEVENT_CLASS_CARD_SW, kSpecs[i], KEVENT_MODE_CALL, kSw[i]);
            s_events[4 + i] = OpenEvent(KEVENT_CLASS_CARD_HW, kSpecs[i], KEVENT_MODE_CALL, kHw[i]);
        }
        Con_ExitCriticalSection();
        _bu_init();
        for (long id : s_events)
            EnableEvent(id);
        s_events_open = true;
    }
    for (MemCardPortState &p : g_MemCardPortStates)
        p.flags = 0;
}

// Pending writes are dropped and files closed before the port states are zeroed, because zeroing
// would lose the handles. The handle is then set to -1, as 0 would count as open.
void MemCard_InitState(void)
{
    vq_mod_save_cancelled();
    for (MemCardHostWrite &w : card_writes)
        DropWrite(w);
    for (MemCardPortState &p : g_MemCardPortStates) {
        CloseFile(p);
        memset(&p, 0, sizeof p);
        p.file_handle = -1;
    }
    g_McOpPending = g_MemCardServicedPort = 0;
    g_MemCardActiveState = nullptr;
    g_MemCardActiveBytesRemaining = SAVE_CARD_BYTES;
    g_MemCardActivePortOneBased = g_MemCardSavePollTimeout = g_MemCardReadContext = 0;
    g_MemCardConnectDebounce = 0;
    g_MemCardConnectPending[0] = g_MemCardConnectPending[1] = 0;
    g_MemCardDelayedCallback = nullptr;
    g_MemCardDelayedFrames = 0;
    Save_SetTitleStyleFlag(0);
    g_MemCardLoadSucceeded = 0;
}

void MemCard_SetDialogActive(int on)
{
    if (on) {
        // Switching on twice is harmless. Switching off does its clean-up every time, even if the
        // dialog was not active.
        if (g_MemCardDialogState != 0) return;
        g_MemCardDialogState = 1;
        g_GameState.flags |= kCardDialogFlags;
        return;
    }
    g_MemCardDialogState = 0;
    MemCard_CloseAll();
    g_GameState.flags &= ~kCardDialogFlags;
}

// The drivers go first, so the file steps act on this frame's card flags. Prompts are checked
// before each port's step, and port 1 runs ahead of port 0 throughout.
void MemCard_UpdateSavePolling(void)
{
    MemCard_StepPortState(1);
    MemCard_StepPortState(0);
    StepFormatResult();
    CheckPromptedCard(1);
    MemCard_UpdateSaveState(g_MemCardPortStates[1]);
    CheckPromptedCard(0);
    MemCard_UpdateSaveState(g_MemCardPortStates[0]);
}

// --- Operations ---

void MemCard_StartRead(int port, int with_list)
{
    if (port < 0 || port >= MEMCARD_PORTS) return;
    MemCardPortState &p = g_MemCardPortStates[port];
    // A scan or transfer in progress is not interrupted; the request is simply ignored.
    if (p.state != MEMCARD_IDLE && p.state != MEMCARD_KNOWN) return;
    StartScan(p, with_list);
}

// Builds the whole card in memory first and queues the file work only if that succeeded, so a
// refused build leaves the card's files untouched. The state steps then write it over the
// following frames.
void Save_StartWriteSlot(int port, int slot)
{
    if (port < 0 || port >= MEMCARD_PORTS || slot < 0 || slot >= MEMCARD_SLOTS) return;
    MemCardPortState &p = g_MemCardPortStates[port];
    if (p.flags != MEMCARD_FLAG_PRESENT) return;
    ClosePreviewFiles();
    Save_BuildHeader();
    p.slot = uint8_t(slot);
    const uint8_t blocks = p.blocks_used;
    const bool holds_save = p.slots[slot].status == MEMCARD_SLOT_SAVE;
    // A new save takes one more block, while overwriting takes none. A failed build puts the old
    // count back.
    if (!holds_save) p.blocks_used = uint8_t(std::min(blocks + 1, 255));
    FormatCardPath(port, Save_GetTitleStyleFlag(), slot);
    if (Save_BuildCardFile(g_MemCardFilePath) != 0) {
        p.blocks_used = blocks;
        MemCard_AbortActiveOperation(&p);
        Menu_CreateTwoLineDialog(61, 63);
        p.operation = MEMCARD_OP_NONE;
        p.state = MEMCARD_KNOWN;
        return;
    }
    p.base_slot = uint8_t(slot);
    p.preview_step = 0;
    p.operation = MEMCARD_OP_WRITE;
    p.state = MEMCARD_WAIT_READY;
    p.bytes_left = SAVE_CARD_BYTES;
    p.retry_counter = kRetries;
    SetActiveTransfer(p);
    // An existing save goes through MEMCARD_REPLACE so that its old path is remembered; a new one
    // has no file to replace.
    p.next_state = holds_save ? MEMCARD_REPLACE : MEMCARD_CREATE_TEMP;
    p.slots[slot].status = MEMCARD_SLOT_SAVE;
    // Keeps MemCard_GetSlot from handing out the old details until the finished save has been read
    // back.
    p.slots[slot].ready = 0;
}

void Save_StartReadSlot(int port, int slot)
{
    if (port < 0 || port >= MEMCARD_PORTS || slot < 0 || slot >= MEMCARD_SLOTS) return;
    MemCardPortState &p = g_MemCardPortStates[port];
    if (p.flags != MEMCARD_FLAG_PRESENT) return;
    ClosePreviewFiles();
    p.transfer = g_MemCardFileBuffer;
    p.bytes_left = SAVE_CARD_BYTES;
    p.retry_counter = kRetries;
    p.operation = MEMCARD_OP_READ;
    p.state = MEMCARD_WAIT_READY;
    p.next_state = MEMCARD_OPEN_READ;
    p.slot = uint8_t(slot);
    SetActiveTransfer(p);
    // Nothing from an earlier save or read is left in the buffer while the new file comes in.
    memset(g_MemCardFileBuffer, 0, sizeof g_MemCardFileBuffer);
}

void Save_StartSelectedWriteSlot(void)
{
    // Despite its name, g_SaveSelectedSlot is passed as the port; the slot is g_SaveSlotCellIndex.
    Save_StartWriteSlot(g_SaveSelectedSlot, g_SaveSlotCellIndex);
}

void Save_StartSelectedReadSlot(void)
{
    Save_StartReadSlot(g_SaveSelectedSlot, g_SaveSlotCellIndex);
}

int MemCard_CommitWrite(MemCardPortState *port)
{
    MemCardHostWrite &w = card_writes[PortOf(port)];
    if (!w.stream) return 0;
    SDL_IOStream *io = static_cast<SDL_IOStream *>(w.stream);
    const bool flushed = SDL_FlushIO(io);
    // Closed even when the flush failed, and both results must be good, because buffered data can
    // still fail to reach the file at the close.
    const bool closed = SDL_CloseIO(io);
    w.stream = nullptr;
    const bool committed = PublishOrCancel(w.temp_path, w.final_path, flushed && closed, w.created);
    // The old file goes only after the new one is in place, so one of the two exists throughout.
    // With equal paths the rename has already replaced it, and removing it would delete the new
    // save.
    if (committed && w.previous_path[0] && strcmp(w.previous_path, w.final_path) != 0)
        SDL_RemovePath(w.previous_path);
    memset(&w, 0, sizeof w);
    return committed ? 1 : 0;
}

void MemCard_AbortActiveOperation(MemCardPortState *port)
{
    MemCardPortState &p = *port;
    vq_mod_save_cancelled();
    DropWrite(card_writes[PortOf(&p)]);
    // Once a load has succeeded, the menu flow is ended instead and the port's state stays as it
    // is.
    if (g_MemCardLoadSucceeded) {
        Save_CancelUiFlow();
        return;
    }
    CloseFile(p);
    Menu_CloseSaveSlotListView(PortOf(&p));
    p.state = MEMCARD_IDLE;
    p.has_saves = 0;
    EndTransfer(p);
    g_McOpPending = 0;
    MenuWidget_RestoreSavedCurrentNode();
}

void MemCard_CloseAll(void)
{
    ClosePreviewFiles();
}

void MemCard_CloseAllAndResetState(void)
{
    ClosePreviewFiles();
    for (MemCardPortState &p : g_MemCardPortStates)
        p.state = MEMCARD_IDLE;
    g_McOpPending = 0;
}

void MemCard_MarkActivePortState13(void)
{
    const int port = g_MemCardActivePortOneBased - 1;
    // Without an open prompt the port works out as -1 and nothing happens.
    if (port >= 0 && port < MEMCARD_PORTS) g_MemCardPortStates[port].state = MEMCARD_FORMAT_REQUEST;
}

void MemCard_StartActivePortRead(void)
{
    const int port = g_MemCardActivePortOneBased - 1;
    if (port >= 0 && port < MEMCARD_PORTS) MemCard_StartRead(port, 1);
    // The prompt is cleared whether or not the scan could start.
    MemCard_ClearActivePrompt();
}

void MemCard_ClearActivePrompt(void)
{
    g_MemCardActivePortOneBased = 0;
}

// --- Queries ---

int MemCard_IsPortPresent(int port)
{
    if (port < 0 || port >= MEMCARD_PORTS) return 0;
    // An unformatted card counts as present here; MemCard_CheckPresent tells the two apart.
    return g_MemCardPortStates[port].flags & MEMCARD_FLAG_PRESENT;
}

int MemCard_CheckPresent(int port)
{
    if (port < 0 || port >= MEMCARD_PORTS) return 0;
    // Answers 1 for anything not marked unformatted, which includes an empty port.
    if (!(g_MemCardPortStates[port].flags & MEMCARD_FLAG_UNFORMATTED)) return 1;
    // The prompt opens only when none is showing, so repeated calls do not stack it.
    if (g_MemCardActivePortOneBased == 0) {
        g_MemCardActivePortOneBased = port + 1;
        Menu_StepItemGrid2();
    }
    return 0;
}

MemCardSlotEntry *MemCard_GetSlot(int port, int slot)
{
    if (port < 0 || port >= MEMCARD_PORTS || slot < 0) return nullptr;
    MemCardPortState &p = g_MemCardPortStates[port];
    // Null covers a slot outside the table, one not yet previewed, and a save whose preview failed
    // for good.
    if (slot >= p.slot_count || !p.slots[slot].ready) return nullptr;
    return &p.slots[slot];
}

int MemCard_GetPortSequence(int port)
{
    if (port < 0 || port >= MEMCARD_PORTS) return 0;
    return g_MemCardPortStates[port].blocks_used;
}

int MemCard_IsOperationPending(void)
{
    return g_McOpPending;
}

int MemCard_GetActivePort(void)
{
    return g_MemCardActivePortOneBased - 1;
}

int MemCard_CanStartSave(int port)
{
    if (port < 0 || port >= MEMCARD_PORTS) return 0;
    const MemCardPortState &p = g_MemCardPortStates[port];
    // One existing save is enough, even on a full card, since it can be overwritten in place.
    // Without one, a free block is needed and the dialog mode decides.
    for (const MemCardSlotEntry &s : p.slots)
        if (s.status == MEMCARD_SLOT_SAVE) return 1;
    if (p.blocks_used > 14) return 0;
    return MemCard_GetDialogMode() ? 1 : 0;
}

int MemCard_HasAnyPresentFile(void)
{
    for (const MemCardPortState &p : g_MemCardPortStates) {
        // Only ports whose background scan has finished without a list are considered.
        if (p.state != MEMCARD_LISTED) continue;
        for (const MemCardSlotEntry &s : p.slots)
            if (s.status == MEMCARD_SLOT_SAVE && s.clear_flag) return 1;
    }
    return 0;
}

int MemCard_GetActiveProgressBlocks(void)
{
    if (!g_MemCardActiveState) return 0;
    // In units of 1024 bytes, counting the chunk under way. With nothing left the sum is at least
    // 8192, so the shift gives 8 or more and the limit holds it at 8.
    const int n = (SAVE_CARD_BYTES - g_MemCardActiveState->bytes_left + MEMCARD_CHUNK_BYTES) >> 10;
    return std::min(n, 8);
}

// Returns 1 while a newly found card settles. Clear and load restart the count at 12; once every
// awaited port is READY it is cut to 4, so four polls still answer 1 before the first 0. If the
// card never gets ready, the count simply runs out.
int MemCard_PollTransferDelay(void)
{
    if (g_MemCardConnectDebounce > 0) --g_MemCardConnectDebounce;
    bool waiting = false;
    for (int port = 0; port < MEMCARD_PORTS; ++port) {
        const int driver = g_MemCardPortStates[port].driver_state;
        if (driver == MEMCARD_DRIVER_CLEAR || driver == MEMCARD_DRIVER_LOAD) {
            g_MemCardConnectDebounce = kFormatSettleFrames;
            g_MemCardConnectPending[port] = 1;
        }
        if (g_MemCardConnectPending[port] && driver != MEMCARD_DRIVER_READY) waiting = true;
    }
    if (!waiting) {
        g_MemCardConnectDebounce = std::min(g_MemCardConnectDebounce, 4);
        g_MemCardConnectPending[0] = g_MemCardConnectPending[1] = 0;
    }
    return g_MemCardConnectDebounce > 0;
}

// --- Delayed callback ---

void MemCard_SetDelayedCallback(MemCardCallbackFn fn)
{
    g_MemCardDelayedCallback = fn;
    g_MemCardDelayedFrames = 1;
}

void MemCard_DelayedCallback(void)
{
    if (!g_MemCardDelayedCallback) return;
    // The count starts at 1, so the callback runs on the third call after it was set.
    if (++g_MemCardDelayedFrames < 4) return;
    MemCardCallbackFn fn = g_MemCardDelayedCallback;
    // Cleared before the call, so that the callback can set a new one without losing it.
    g_MemCardDelayedCallback = nullptr;
    g_MemCardDelayedFrames = 0;
    fn();
}

void MemCard_ClearDelayedCallback(void)
{
    g_MemCardDelayedCallback = nullptr;
    g_MemCardDelayedFrames = 0;
}

// --- One-shot writes outside the dialogs ---

int MemCard_WriteTemp(const char *card_name, char *temp)
{
    temp[0] = '\0';
    char path[MEMCARD_PATH_BYTES];
    Lumo_AdjustPath(path, card_name, sizeof path);
    // A fresh name for every write: a temporary file that a crash left (or
    // that another writer holds) is never reused, removed or in the way.
    char tag[16];
    // The third character of a path such as "bu10:" is the port digit. The two tests before it
    // keep a shorter name from being read past its end.
    snprintf(tag, sizeof tag, "vq-save-%u",
             card_name[0] && card_name[1] && card_name[2] == '1' ? 1u : 0u);
    LumoReplace r;
    if (lumo_replace_open_unique(&r, path, tag) != 0) return -1;
    const int n_temp = snprintf(temp, MEMCARD_PATH_BYTES, "%s", r.temp);
    // A path too long for the caller's buffer counts as a failure, because a shortened one could
    // not be published.
    if (n_temp < 0 || n_temp >= MEMCARD_PATH_BYTES ||
        lumo_replace_write(&r, g_MemCardFileBuffer, SAVE_CARD_BYTES) != 0 ||
        lumo_replace_finish_temp(&r) != 0) {
        lumo_replace_cancel(&r);
        return -1;
    }
    // Remembered so that a sweep before publication leaves the file alone.
    memcpy(s_oneshot_temp, temp, size_t(n_temp) + 1);
    return 0;
}

int MemCard_PublishTemp(const char *temp, const char *card_name, int write_ok)
{
    char path[MEMCARD_PATH_BYTES];
    Lumo_AdjustPath(path, card_name, sizeof path);
    // The sweep's protection ends here, whichever way the publication goes.
    if (strcmp(temp, s_oneshot_temp) == 0) s_oneshot_temp[0] = '\0';
    // Passing true for created means that a refused or failed save also removes the temporary
    // file.
    return PublishOrCancel(temp, path, write_ok != 0, true) ? 0 : -1;
}
