// The memory-card manager in temporary card folders, one step per frame:
// scans, previews, writes through a hidden temporary file, failures; and the
// save and card dialogs through the menu frame.
#include "support/menu_support.h"
#include "temp_dir.h"

#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/runtime/game_areas.h"
#include "lumo/lumo_file.h"

#include <SDL3/SDL_iostream.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace menutest;
namespace fs = std::filesystem;

namespace
{

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kConfirm = 0x20000000u, kCancel = 0x40000000u, kDown = 0x20, kUp = 0x8;

// The path callback has no user argument, so the folders of the running test are kept at file
// scope, card 1 at index 0.
std::string s_cards[2];

// Turns a console path into one in the test's folders: "bu10:NAME" becomes NAME in the second
// folder, as the digit at index 2 picks the card. A search pattern starting with '*' maps to the
// folder itself. Other devices are refused with -1.
int MapCards(char *out, const char *console_path, int size)
{
    if (strncmp(console_path, "bu00:", 5) != 0 && strncmp(console_path, "bu10:", 5) != 0) return -1;
    const char *name = console_path[5] == '*' ? "" : console_path + 5;
    snprintf(out, size_t(size), "%s/%s", s_cards[console_path[2] - '0'].c_str(), name);
    return 0;
}

void WriteFile(const std::string &path, size_t size, uint8_t fill = 0x5A)
{
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement and the card code can scan it right away. The folder has to exist.
    std::ofstream(path, std::ios::binary) << std::string(size, char(fill));
}

Bytes ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, so a missing save fails a comparison with
    // its expected bytes.
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

/// Names in a folder, dot-files included, sorted.
std::vector<std::string> Names(const std::string &dir)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets a test compare the names with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

bool HasTemporary(const std::string &dir)
{
    for (const std::string &n : Names(dir))
        if (n.rfind(".vq-save-", 0) == 0) return true;
    return false;
}

std::string SaveName(int clear, int slot)
{
    // Gives a name of 20 characters that ends in the clear-data digit and the slot letter:
    // SaveName(1, 2) ends in "1C". Slots 0 to 14 become A to O.
    return std::string("VEDEZO-04913000000") + char('0' + clear) + char('A' + slot);
}

/// Menu text n: n + 1 letters, so each is told apart by its length.
std::vector<Bytes> MenuTexts()
{
    std::vector<Bytes> t;
    // Length and letter together tell the texts apart. Lengths repeat every 40 texts and letters
    // every 50, so the pair first repeats after 200. Text 83 is four letters 0x42, while text 3 is
    // four letters 0x24.
    for (int i = 0; i < 120; ++i)
        t.push_back(Bytes(size_t(i % 40 + 1), uint8_t(0x21 + i % 50)));
    return t;
}

Bytes Line(const uint8_t *p)
{
    Bytes out;
    // The dialog line must end with 0xFF. The end mark isn't copied, so the result compares
    // directly with an entry of MenuTexts().
    while (*p != 0xFF)
        out.push_back(*p++);
    return out;
}

MenuWidgetNode *Win(int id)
{
    // Null means that the window isn't open, which tests use as often as the opposite. Window 36
    // is the port list, 37 and 38 are the slot lists of cards 1 and 2, 39 shows progress, 40 a
    // notice and 42 the format question.
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, id));
}

// Fixture with two temporary folders in place of the cards. The manager is a state machine kept in
// globals, and MemCard_UpdateSavePolling() moves it on by one step, so a test starts an operation,
// steps it by hand or through Frame(), and looks at the port's state, the files and the open
// windows.
class MemCard : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        s_cards[0] = dirs_[0].path();
        s_cards[1] = dirs_[1].path();
        // Set before the manager is initialised, so that its card paths lead into the temporary
        // folders from the start.
        Lumo_AdjustPathCB(MapCards);
        LoadTexts(MenuTexts(), {});
        ResetMenus();
        // The port list has three entries, the two cards and the way out; a slot list has the 15
        // slots of a card.
        for (int id : {36, 37, 38}) {
            SetWindow(id, {10, 10, 240, 160});
            SetGrid(id, {4, 4, 1, id == 36 ? 3 : 5, id == 36 ? 3 : 15, 220, 40, 0});
        }
        for (int id : {39, 40, 41, 42, 61}) {
            SetWindow(id, {40, 60, 160, 60});
            SetGrid(id, {20, 30, 1, 2, id == 41 || id == 42 ? 2 : 1, 50, 14, 0});
        }
        SetWindow(63, {0, -14, 60, 14});
        SetWindow(19, {8, 196, 304, 36});
        SetWindow(31, {0, 0, 50, 50});
        MemCard_InitManager();
        MemCard_InitState();
        // The defaults are an ordinary save without the clear-data digit and dialog mode 1, which
        // is saving; mode 0 is loading.
        Save_SetTitleStyleFlag(0);
        g_McDialogMode = 1;
        g_MenuMemCardConfirmPending = 0;
    }
    void TearDown() override
    {
        // The manager is reset while the path mapping still stands, and the mapping goes last.
        MemCard_InitState();
        ResetMenus();
        Lumo_AdjustPathCB(nullptr);
    }

    static MemCardPortState &Port(int p) { return g_MemCardPortStates[p]; }
    std::string Card(int port, const std::string &name) const { return dirs_[port].file(name); }

    /// Steps until the port's card is ready and its plain scan is done.
    void Ready(int port = 0)
    {
        // At most 60 steps, so a card that never becomes ready fails the assertions instead of
        // hanging the test. The flags must equal PRESENT exactly, which also rules out the
        // unformatted flag.
        for (int i = 0; i < 60 && Port(port).state != MEMCARD_LISTED; ++i)
            MemCard_UpdateSavePolling();
        ASSERT_EQ(Port(port).state, MEMCARD_LISTED);
        ASSERT_EQ(Port(port).flags, MEMCARD_FLAG_PRESENT);
    }
    /// Steps until the port is idle with a known card; the steps taken.
    int Settle(int port = 0, int limit = 200)
    {
        int n = 0;
        // A known card alone is not enough: an operation may still be pending in that state.
        // Reaching the limit isn't reported as a failure, so the checks after the call have to
        // show that the work was done.
        while (n < limit && (Port(port).state != MEMCARD_KNOWN || g_McOpPending)) {
            MemCard_UpdateSavePolling();
            ++n;
        }
        return n;
    }

    // Each test has its own pair of folders, which live as long as the fixture object and so
    // outlast TearDown.
    vqtest::TempDir dirs_[2] = {vqtest::TempDir("bu00"), vqtest::TempDir("bu10")};
};

// --- Scans ---

TEST_F(MemCard, ScanCountsBlocksAndMarksSlots)
{
    struct File {
        std::string name;
        size_t size;
    };
    // Statuses are 1 for a save, 2 for a free slot and 3 for no room. A block is 8192 bytes.
    // Blocks of files that are no saves take slots away from the end: three of them make slots 14
    // to 12 unusable and leave 11 free. A temporary file takes none.
    struct Case {
        const char *name;
        std::vector<File> files;
        int blocks;
        std::vector<std::pair<int, int>> status; // slot, status
        int clear_slot;                          // a save with the clear-data flag, or -1
    } cases[] = {
        {"temporary and foreign",
         {{".vq-save-0-1.tmp", 8192}, {"FOREIGN", 8192}},
         1,
         {{14, 3}, {13, 2}},
         -1},
        {"clear digit on slot C", {{SaveName(1, 2), 8192}}, 1, {{2, 1}, {14, 2}}, 2},
        {"a letter past O",
         {{"VEDEZO-04913000000P", 8192}, {"VEDEZO-049130000000P", 8192}},
         2,
         {{14, 3}, {13, 3}, {12, 2}},
         -1},
        // An entry shorter than 20 characters is no save; its blocks count.
        {"short names",
         {{"VEDEZO-04913", 16384}, {"VEDEZO-0491300000", 8192}},
         3,
         {{0, 2}, {14, 3}, {12, 3}, {11, 2}},
         -1},
        // 2 MiB and more keeps the card full rather than wrapping to empty.
        {"a huge file",
         {{"BIG", 2u << 20}, {SaveName(0, 0), 8192}},
         255,
         {{0, 1}, {1, 3}, {14, 3}},
         -1},
    };
    for (const Case &c : cases) {
        // The folder is made anew and the manager's state cleared, or the port would still count
        // as listed and Ready() would return the results of the case before.
        fs::remove_all(dirs_[0].path());
        fs::create_directory(dirs_[0].path());
        for (const File &f : c.files)
            WriteFile(Card(0, f.name), f.size);
        MemCard_InitState();
        Ready(0);
        const MemCardPortState &p = Port(0);
        EXPECT_EQ(p.blocks_used, c.blocks) << c.name;
        EXPECT_EQ(p.slot_count, 15) << c.name;
        for (auto [slot, status] : c.status)
            EXPECT_EQ(p.slots[slot].status, status) << c.name << " slot " << slot;
        // The clear flag has meaning for saves only, so other slots are passed over. A clear_slot
        // of -1 expects it on no save.
        for (int s = 0; s < 15; ++s) {
            if (p.slots[s].status != MEMCARD_SLOT_SAVE) continue;
            EXPECT_EQ(p.slots[s].clear_flag, s == c.clear_slot ? 1 : 0) << c.name << " slot " << s;
        }
        EXPECT_EQ(g_McOpPending, 0) << c.name;
    }
}

TEST_F(MemCard, AnEmptyFolderIsEmptyAfterTenFrames)
{
    // First step up to the start of the scan, so that the count below holds only the frames spent
    // in it and not those spent detecting the card.
    for (int i = 0; i < 60 && Port(0).state != MEMCARD_SCAN; ++i)
        MemCard_UpdateSavePolling();
    ASSERT_EQ(Port(0).state, MEMCARD_SCAN);
    int frames = 0;
    while (Port(0).state == MEMCARD_SCAN && frames < 40) {
        MemCard_UpdateSavePolling();
        ++frames;
    }
    // A folder without files isn't reported at once: the scan state lasts ten frames before the
    // card counts as listed.
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(Port(0).state, MEMCARD_LISTED);
    EXPECT_EQ(Port(0).blocks_used, 0);
    EXPECT_EQ(Port(0).has_saves, 0);
}

// --- Previews and reads ---

/// An 8192-byte save whose runtime state (from byte 256) starts with the
/// preview fields.
Bytes PreviewSave(uint8_t level)
{
    // Builds a save with a different value in each preview field, so that a field read from the
    // wrong offset shows up. The level is the caller's, and tests pass the slot number there to
    // see that each preview landed in its own slot.
    Bytes b(SAVE_CARD_BYTES, 0);
    uint8_t *r = b.data() + 256;
    memcpy(r, "SHORTNAM", 8);
    const uint32_t play = 3723, game = 99, colour = 0x00112233;
    memcpy(r + 8, &play, 4);
    memcpy(r + 12, &game, 4);
    memcpy(r + 16, "PLAYERNAME12", 12);
    const uint16_t max_hp = 480, hp = 123, day = 4, map = 431;
    // The fields are copied bytewise because they needn't be aligned for their type in the byte
    // vector. Maximum HP stands before current HP.
    memcpy(r + 38, &max_hp, 2);
    memcpy(r + 40, &hp, 2);
    r[42] = level;
    r[43] = 2;
    memcpy(r + 92, &day, 2);
    memcpy(r + 94, &map, 2);
    memcpy(r + 100, &colour, 4);
    return b;
}

TEST_F(MemCard, ScanWithListReadsEveryPreview)
{
    Buffers buffers;
    // The first slot, the last and one between them, so that the preview reading has to pass over
    // free slots and still reach the end.
    for (int slot : {0, 6, 14}) {
        const Bytes save = PreviewSave(uint8_t(slot));
        std::ofstream(Card(0, SaveName(0, slot)), std::ios::binary)
            .write(reinterpret_cast<const char *>(save.data()), std::streamsize(save.size()));
    }
    Ready(0);
    Ready(1);                        // card 2's own plain scan is over
    MemCard_CloseAllAndResetState(); // as the port list does before a scan
    // The second argument asks for the list: the scan then reads the preview of each save and
    // opens the slot list, which the plain scan of Ready() doesn't do.
    MemCard_StartRead(0, 1);
    Settle();
    ASSERT_NE(Win(37), nullptr) << "the slot list opened";
    for (int slot = 0; slot < 15; ++slot) {
        const MemCardSlotEntry *s = MemCard_GetSlot(0, slot);
        ASSERT_NE(s, nullptr) << slot;
        // A slot without a file still has an entry to return, marked as free.
        if (slot != 0 && slot != 6 && slot != 14) {
            EXPECT_EQ(s->status, MEMCARD_SLOT_FREE) << slot;
            continue;
        }
        EXPECT_EQ(s->status, MEMCARD_SLOT_SAVE);
        EXPECT_EQ(memcmp(s->short_name, "SHORTNAM", 8), 0);
        EXPECT_EQ(memcmp(s->name, "PLAYERNAME12", 12), 0);
        EXPECT_EQ(s->play_seconds, 3723u);
        EXPECT_EQ(s->game_seconds, 99u);
        EXPECT_EQ(s->hp, 123);
        EXPECT_EQ(s->max_hp, 480);
        EXPECT_EQ(s->level, slot);
        EXPECT_EQ(s->new_game_count, 2);
        EXPECT_EQ(s->story_day, 4);
        EXPECT_EQ(s->map, 431);
        EXPECT_EQ(s->window_colour, 0x00112233u);
    }
    // With the last preview read, no slot is left as the one being worked on.
    EXPECT_EQ(Port(0).slot, MEMCARD_SLOT_NONE);
    // The slot list draws its cells; the cursor bar takes the save's colour
    // and gives back the game's own.
    SaveRuntimeStateImage *const bound = g_GameAreas.g_SaveRuntimeState;
    // The frame reaches the runtime state through this pointer, so it is bound to the game's own
    // for one frame and then given back its earlier value.
    g_GameAreas.g_SaveRuntimeState = &g_SaveRuntimeState;
    Frame(0);
    g_GameAreas.g_SaveRuntimeState = bound;
}

TEST_F(MemCard, ASaveWhosePreviewCannotBeReadStaysBlankAndTheListStaysOpen)
{
    Buffers buffers;
    for (int slot : {0, 6}) {
        const Bytes save = PreviewSave(uint8_t(slot));
        std::ofstream(Card(0, SaveName(0, slot)), std::ios::binary)
            .write(reinterpret_cast<const char *>(save.data()), std::streamsize(save.size()));
    }
    // Cut short before its preview; a longer name whose first 20 characters
    // name slot J (the listing cuts names to 20, so its file is not found).
    const std::string cut = Card(0, SaveName(0, 3)), longer = Card(0, SaveName(0, 9) + "X");
    // The runtime state with the preview starts at byte 256, so a file of 100 bytes ends before
    // it.
    WriteFile(cut, 100);
    WriteFile(longer, 8192);
    Ready(0);
    Ready(1);
    MemCard_CloseAllAndResetState();
    MemCard_StartRead(0, 1);
    Settle();
    ASSERT_NE(Win(37), nullptr) << "the slot list stays open";
    EXPECT_EQ(g_McOpPending, 0);
    // The failed reads must not leave a file open or an operation pending, or the following slots
    // could not be read.
    EXPECT_EQ(Port(0).file_handle, -1);
    for (int slot = 0; slot < 15; ++slot) {
        const MemCardSlotEntry *s = MemCard_GetSlot(0, slot);
        // Null here sets an unreadable save apart from a free slot, which would return an entry
        // and could be chosen.
        if (slot == 3 || slot == 9) {
            EXPECT_EQ(s, nullptr) << "blank and not selectable: " << slot;
            continue;
        }
        ASSERT_NE(s, nullptr) << slot;
        EXPECT_EQ(s->status, slot == 0 || slot == 6 ? MEMCARD_SLOT_SAVE : MEMCARD_SLOT_FREE);
        if (s->status == MEMCARD_SLOT_SAVE) {
            EXPECT_EQ(s->level, slot);
        }
    }
    // Both files keep their size: an unreadable save is neither removed nor changed.
    EXPECT_EQ(ReadFile(cut).size(), 100u);
    EXPECT_EQ(ReadFile(longer).size(), 8192u);
}

TEST_F(MemCard, AReadTakesEightFrames)
{
    const Bytes save = PreviewSave(7);
    std::ofstream(Card(0, SaveName(0, 2)), std::ios::binary)
        .write(reinterpret_cast<const char *>(save.data()), std::streamsize(save.size()));
    Ready(0);
    Save_StartReadSlot(0, 2);
    int read_frames = 0;
    for (int i = 0; i < 40 && Port(0).state != MEMCARD_KNOWN; ++i) {
        // The state is looked at before the step, so each step that starts in the read state
        // counts once. At 1024 bytes a step, 8192 bytes take 8.
        read_frames += Port(0).state == MEMCARD_READ;
        MemCard_UpdateSavePolling();
    }
    EXPECT_EQ(read_frames, 8);
    EXPECT_EQ(Bytes(g_MemCardFileBuffer, g_MemCardFileBuffer + SAVE_CARD_BYTES), save);
    EXPECT_EQ(g_McOpPending, 0);
    EXPECT_EQ(Port(0).file_handle, -1);
    // With no transfer running, the progress is 0.
    EXPECT_EQ(MemCard_GetActiveProgressBlocks(), 0);
}

// --- Writes ---

/// Steps a started write until its chunks are all out; the progress cells
/// before each write step and the temporary files seen meanwhile.
struct WriteRun {
    int write_frames = 0;
    std::vector<int> cells;
    bool temporary_seen = false;
};

TEST_F(MemCard, AWriteGoesOneKilobyteAFrameThroughAHiddenFile)
{
    Ready(0);
    Save_StartWriteSlot(0, 1);
    ASSERT_EQ(Port(0).state, MEMCARD_WAIT_READY);
    // The save image is complete as soon as the write is started. This copy is what the file has
    // to hold at the end.
    const Bytes built(g_MemCardFileBuffer, g_MemCardFileBuffer + SAVE_CARD_BYTES);
    WriteRun run;
    run.cells.push_back(MemCard_GetActiveProgressBlocks());
    // The loop goes on until the manager turns to the previews, which follow the commit. Requiring
    // a write frame first keeps it from ending before any chunk has gone out.
    for (int i = 0; i < 40 && (Port(0).state != MEMCARD_NEXT_PREVIEW || run.write_frames == 0);
         ++i) {
        // Sampled before the step, because the last write step also commits and leaves the write
        // state.
        const bool writing = Port(0).state == MEMCARD_WRITE;
        MemCard_UpdateSavePolling();
        if (!writing) continue;
        ++run.write_frames;
        run.temporary_seen |= HasTemporary(dirs_[0].path());
        // One value was taken before the first step and one follows each step that leaves the
        // transfer active. The eighth step ends it, so there are 1 + 7 = 8 values, 1 to 8.
        if (g_MemCardActiveState) run.cells.push_back(MemCard_GetActiveProgressBlocks());
    }
    EXPECT_EQ(run.write_frames, 8);
    EXPECT_TRUE(run.temporary_seen);
    EXPECT_EQ(run.cells, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(MemCard_GetActiveProgressBlocks(), 0) << "no transfer after the commit";
    EXPECT_EQ(ReadFile(Card(0, SaveName(0, 1))), built);
    // The temporary has become the save itself, so the folder holds no second copy.
    EXPECT_FALSE(HasTemporary(dirs_[0].path()));
    ASSERT_NE(Win(40), nullptr) << "notification 83";
    EXPECT_EQ(Line(g_MenuDialogLines[0]), MenuTexts()[83]);
    // The written slot's preview is read again, starting from it.
    EXPECT_EQ(Port(0).state, MEMCARD_NEXT_PREVIEW);
    EXPECT_EQ(Port(0).base_slot, 1);
    MemCard_UpdateSavePolling();
    EXPECT_EQ(Port(0).slot, 1);
    Settle();
    ASSERT_NE(MemCard_GetSlot(0, 1), nullptr);
    EXPECT_EQ(MemCard_GetSlot(0, 1)->status, MEMCARD_SLOT_SAVE);
    EXPECT_EQ(Port(0).blocks_used, 1);
}

TEST_F(MemCard, AClearDataSaveReplacesTheDigitZeroFile)
{
    // The old save of slot A has digit 0. With the title style flag set, the new one gets digit 1
    // and thus another file name, so writing it would not by itself overwrite the old file.
    WriteFile(Card(0, SaveName(0, 0)), 8192, 0x11);
    Ready(0);
    ASSERT_EQ(Port(0).slots[0].status, MEMCARD_SLOT_SAVE);
    Save_SetTitleStyleFlag(1);
    Save_StartWriteSlot(0, 0);
    EXPECT_EQ(Port(0).next_state, MEMCARD_REPLACE);
    Settle();
    // Exactly one file remains. If the old name stayed, two files would claim the same slot.
    EXPECT_EQ(Names(dirs_[0].path()), std::vector<std::string>{SaveName(1, 0)});
    EXPECT_EQ(ReadFile(Card(0, SaveName(1, 0))),
              Bytes(g_MemCardFileBuffer, g_MemCardFileBuffer + SAVE_CARD_BYTES));
    EXPECT_EQ(Port(0).slots[0].clear_flag, 1);
    EXPECT_EQ(Port(0).blocks_used, 1) << "the replaced save takes no new block";
}

TEST_F(MemCard, TheCardGoneMidWriteLeavesTheOldSave)
{
    WriteFile(Card(0, SaveName(0, 3)), 8192, 0x22);
    const Bytes old = ReadFile(Card(0, SaveName(0, 3)));
    Ready(0);
    Save_StartWriteSlot(0, 3);
    // Stops once 5120 of the 8192 bytes are left, which is after three chunks, so that the
    // temporary exists but is incomplete.
    for (int i = 0; i < 40 && !(Port(0).state == MEMCARD_WRITE && Port(0).bytes_left <= 5120); ++i)
        MemCard_UpdateSavePolling();
    ASSERT_EQ(Port(0).state, MEMCARD_WRITE);
    ASSERT_TRUE(HasTemporary(dirs_[0].path()));
    Port(0).driver_state = MEMCARD_DRIVER_NONE; // the card stops answering
    MemCard_UpdateSavePolling();
    // A lost card ends the operation in the same step: the temporary is removed, the stream closed
    // and nothing stays pending, while the old save was never opened for writing.
    EXPECT_EQ(Port(0).state, MEMCARD_IDLE);
    EXPECT_EQ(ReadFile(Card(0, SaveName(0, 3))), old);
    EXPECT_FALSE(HasTemporary(dirs_[0].path()));
    EXPECT_EQ(Win(40), nullptr) << "no dialog";
    EXPECT_EQ(g_McOpPending, 0);
    EXPECT_EQ(card_writes[0].stream, nullptr);
}

TEST_F(MemCard, AFailedPublishRemovesTheTemporaryAndSaysSo)
{
    // A folder in the save's place: the rename over it fails.
    fs::create_directories(Card(0, SaveName(0, 4)) + "/inside");
    Ready(0);
    Save_StartWriteSlot(0, 4);
    Settle();
    EXPECT_FALSE(HasTemporary(dirs_[0].path()));
    EXPECT_TRUE(fs::is_directory(Card(0, SaveName(0, 4))));
    ASSERT_NE(Win(40), nullptr);
    // Texts 61 and 63 are the failure notice; a successful write shows 83.
    EXPECT_EQ(Line(g_MenuDialogLines[0]), MenuTexts()[61]);
    EXPECT_EQ(Line(g_MenuDialogLines[1]), MenuTexts()[63]);
    EXPECT_EQ(Port(0).operation, MEMCARD_OP_NONE);
    EXPECT_EQ(card_writes[0].created, 0u);
}

TEST_F(MemCard, AWriteThatLostBytesNeverReplacesTheSave)
{
    WriteFile(Card(0, SaveName(0, 6)), 8192, 0x44);
    const Bytes old = ReadFile(Card(0, SaveName(0, 6)));
    Ready(0);
    Save_StartWriteSlot(0, 6);
    for (int i = 0; i < 40 && Port(0).state != MEMCARD_WRITE; ++i)
        MemCard_UpdateSavePolling();
    ASSERT_EQ(Port(0).state, MEMCARD_WRITE);
    // Files may grow to 1 KiB only (as on a disk that fills up) until one
    // write step fails; then there is room again for the remaining steps.
    rlimit saved;
    // The old limit is kept because it applies to the whole process and has to be put back below.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 1024;
    // Going past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error instead, so this must come before the limit is lowered.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    for (int i = 0; i < 20 && !failed && Port(0).state == MEMCARD_WRITE; ++i) {
        const int before = Port(0).bytes_left;
        MemCard_UpdateSavePolling();
        // A step that couldn't write leaves the byte count as it was; that is how the failure is
        // noticed from outside.
        failed = Port(0).bytes_left == before;
    }
    // Limit and signal handler are put back before the next assertion, since a failed ASSERT
    // leaves the test at once and later tests would run under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(failed);
    Settle();
    // Although the remaining steps have room again, the lost chunk must keep the file from being
    // published: the temporary goes and the notice tells of the failure.
    EXPECT_EQ(ReadFile(Card(0, SaveName(0, 6))), old) << "the old save stays whole";
    EXPECT_FALSE(HasTemporary(dirs_[0].path()));
    ASSERT_NE(Win(40), nullptr);
    EXPECT_EQ(Line(g_MenuDialogLines[0]), MenuTexts()[61]);
    EXPECT_EQ(Line(g_MenuDialogLines[1]), MenuTexts()[63]);
}

TEST_F(MemCard, NoStreamCommitsNothingAndAnAbortCleansUp)
{
    Ready(0);
    Save_StartWriteSlot(0, 5);
    for (int i = 0; i < 40 && Port(0).state != MEMCARD_WRITE; ++i)
        MemCard_UpdateSavePolling();
    ASSERT_NE(card_writes[0].stream, nullptr);
    // The path is copied because the abort below may clear the record it comes from.
    const std::string temp = card_writes[0].temp_path;
    // The stream itself is gone: the commit finds nothing to flush.
    SDL_CloseIO(static_cast<SDL_IOStream *>(card_writes[0].stream));
    card_writes[0].stream = nullptr;
    EXPECT_EQ(MemCard_CommitWrite(&Port(0)), 0);
    EXPECT_TRUE(fs::exists(temp)) << "without a stream nothing is touched";
    // The abort needs no stream to do its work: it finds the temporary by its recorded path and
    // removes it.
    MemCard_AbortActiveOperation(&Port(0));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(Card(0, SaveName(0, 5))));
}

TEST_F(MemCard, TemporariesACrashLeftGoAtTheScanOrBeforeTheNextSave)
{
    const std::string leftover = ".vq-save-0-1234.tmp";
    // Everything here but the temporaries stays: the saves, other files,
    // other hidden files and names that only look alike.
    const std::vector<std::string> kept = {SaveName(0, 0), "FOREIGN", ".hidden", ".vq-save-notes",
                                           "vq-save-0-1.tmp"};
    struct Case {
        const char *name;
        bool before_scan; // the leftover is there when the card is scanned
    } cases[] = {{"at the card scan", true}, {"before the next save", false}};
    for (const Case &c : cases) {
        fs::remove_all(dirs_[0].path());
        fs::create_directory(dirs_[0].path());
        for (const std::string &n : kept)
            WriteFile(Card(0, n), 8192, 0x33);
        // Two leftovers, with different numbers in their names and different sizes, must both go
        // at the scan.
        if (c.before_scan) {
            WriteFile(Card(0, leftover), 8192);
            WriteFile(Card(0, ".vq-save-1-77.tmp"), 100);
        }
        MemCard_InitState();
        Ready(0);
        if (c.before_scan) {
            // Ready() has scanned the card, so just the kept files should be left. The second case
            // goes on to a save instead.
            EXPECT_EQ(Names(dirs_[0].path()).size(), kept.size()) << c.name;
            continue;
        }
        // The card is already listed and isn't scanned again before the save, so the clean-up has
        // to come from starting the write.
        WriteFile(Card(0, leftover), 8192); // a crash after the scan
        Save_StartWriteSlot(0, 2);
        Settle();
        std::vector<std::string> want = kept;
        want.push_back(SaveName(0, 2));
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Names(dirs_[0].path()), want) << c.name;
        EXPECT_EQ(ReadFile(Card(0, SaveName(0, 0))), Bytes(8192, 0x33)) << c.name;
    }
}

TEST_F(MemCard, ATemporaryThisProcessHoldsSurvivesAScan)
{
    char temp[MEMCARD_PATH_BYTES];
    // Leaves a finished temporary and returns its path, which the publication needs. Its name
    // looks like a leftover, so the scan has to know the temporaries that this process still
    // holds.
    ASSERT_EQ(MemCard_WriteTemp("bu00:VEDEZO-049130000000D", temp), 0);
    ASSERT_TRUE(fs::exists(temp));
    Ready(0);
    EXPECT_TRUE(fs::exists(temp)) << "still waiting for its publication";
    // Publishing moves the temporary to the save's name: afterwards the one is gone and the other
    // exists.
    EXPECT_EQ(MemCard_PublishTemp(temp, "bu00:VEDEZO-049130000000D", 1), 0);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(Card(0, SaveName(0, 3))));
}

// --- Delayed callback and queries ---

TEST_F(MemCard, ADelayedCallbackRunsInTheThirdFrame)
{
    // The callback is a plain function pointer, so the lambda can't capture anything and counts in
    // a static. It is reset by hand for a repeated run in the same process.
    static int runs;
    runs = 0;
    MemCard_SetDelayedCallback([] { ++runs; });
    // Each call stands for one frame. The callback waits through two and runs in the third, once.
    MemCard_DelayedCallback(); // frame n + 1
    MemCard_DelayedCallback(); // n + 2
    EXPECT_EQ(runs, 0);
    MemCard_DelayedCallback(); // n + 3
    EXPECT_EQ(runs, 1);
    MemCard_DelayedCallback();
    EXPECT_EQ(runs, 1) << "disarmed";
}

TEST_F(MemCard, CanStartSaveByModeAndRoom)
{
    MemCardPortState &p = Port(0);
    for (MemCardSlotEntry &s : p.slots)
        s.status = MEMCARD_SLOT_FREE;
    // 14 of 15 blocks leave room for exactly one save. The port is filled by hand, without a scan,
    // so blocks and statuses can be set independently.
    p.blocks_used = 14;
    EXPECT_EQ(MemCard_CanStartSave(0), 1);
    // Mode 0 loads, and with no save on the card there is nothing to choose, however much room is
    // free.
    g_McDialogMode = 0;
    EXPECT_EQ(MemCard_CanStartSave(0), 0) << "nothing to load";
    g_McDialogMode = 1;
    p.blocks_used = 15;
    EXPECT_EQ(MemCard_CanStartSave(0), 0) << "full";
    p.slots[6].status = MEMCARD_SLOT_SAVE;
    EXPECT_EQ(MemCard_CanStartSave(0), 1) << "a save can be overwritten";
}

// --- Rows ---

TEST_F(MemCard, WhichRowsAndSlotsCanBeChosen)
{
    Port(0).flags = MEMCARD_FLAG_PRESENT;
    Port(1).flags = 0;
    EXPECT_EQ(Menu_IsMemCardSlotSelectable(0), 1);
    EXPECT_EQ(Menu_IsMemCardSlotSelectable(1), 0) << "no card 2";
    EXPECT_EQ(Menu_IsMemCardSlotSelectable(2), 1) << "leave";
    EXPECT_EQ(Menu_IsMemCardSlotSelectable(3), 0);

    MemCardPortState &p = Port(0);
    p.slot_count = 15;
    // The first four cells are a plain save, a save that gets the clear flag below, a free slot
    // and one without room; the rest are free.
    const uint8_t status[4] = {MEMCARD_SLOT_SAVE, MEMCARD_SLOT_SAVE, MEMCARD_SLOT_FREE,
                               MEMCARD_SLOT_NO_ROOM};
    for (int i = 0; i < 15; ++i)
        p.slots[i] = {i < 4 ? status[i] : uint8_t(MEMCARD_SLOT_FREE),
                      1,
                      {},
                      0,
                      0,
                      {},
                      0,
                      0,
                      0,
                      0,
                      uint8_t(i == 1),
                      0,
                      0,
                      0};
    MenuWidgetNode list{};
    // The check takes its card from the active list's id: 37 is the slot list of card 1.
    list.id = 37;
    g_MenuActiveWidget = &list;
    struct Case {
        int mode, style;
        int expect[4];
    } cases[] = {{1, 0, {1, 1, 1, 0}}, {0, 0, {1, 0, 0, 0}}, {0, 1, {0, 1, 0, 0}}};
    for (const Case &c : cases) {
        g_McDialogMode = c.mode;
        Save_SetTitleStyleFlag(c.style);
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(Menu_IsMemCardSlotCompatible(cell), c.expect[cell])
                << "mode " << c.mode << " style " << c.style << " cell " << cell;
        EXPECT_EQ(Menu_IsMemCardSlotCompatible(15), 0) << "a missing slot never";
    }
    p.slots[0].ready = 0;
    EXPECT_EQ(Menu_IsMemCardSlotCompatible(0), 0) << "a slot not yet read";
    // The node lives on this test's stack, so the global pointer has to be cleared before the test
    // returns.
    g_MenuActiveWidget = nullptr;
}

// --- Dialogs through the menu frame ---

TEST_F(MemCard, LeavingThePortListTouchesNoCard)
{
    WriteFile(Card(0, SaveName(0, 0)), 8192, 0x33);
    Buffers buffers;
    Menu_OpenMemCardSelectDialog(0);
    int32_t result = 0;
    // Two steps down lead from card 1 past card 2 to the third row, which leaves. Frames without
    // buttons separate the presses, and once a result has come no more frames are run, so it isn't
    // overwritten.
    for (uint32_t pad : {0u, kDown, 0u, kDown, 0u, kConfirm, 0u})
        if (!result) result = Frame(pad);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Win(36), nullptr);
    EXPECT_EQ(Names(dirs_[0].path()), std::vector<std::string>{SaveName(0, 0)});
    EXPECT_TRUE(Names(dirs_[1].path()).empty());
    EXPECT_EQ(Port(0).state, MEMCARD_IDLE);
    EXPECT_EQ(Port(0).driver_state, MEMCARD_DRIVER_NONE) << "load mode polls no card";
}

// The card's name is text 71 + port: 71 for card 1 (port 0), 72 for card 2.
class MemCardPort : public MemCard, public ::testing::WithParamInterface<int>
{
};

TEST_P(MemCardPort, AFreeSlotOnAFullCardSaysSoAndStartsNothing)
{
    const int port = GetParam();
    Buffers buffers;
    // Fifteen foreign files of one block each fill the card completely.
    for (int i = 0; i < 15; ++i)
        WriteFile(Card(port, "OTHER" + std::to_string(i)), 8192);
    Menu_OpenMemCardSelectDialog(1);
    for (int i = 0; i < 60 && Port(port).flags != MEMCARD_FLAG_PRESENT; ++i)
        MemCard_UpdateSavePolling();
    MemCardPortState &p = Port(port);
    ASSERT_EQ(p.flags, MEMCARD_FLAG_PRESENT);
    ASSERT_EQ(p.state, MEMCARD_IDLE) << "no scan while the port list is open";
    p.slot_count = 15;
    p.blocks_used = 15;
    p.state = MEMCARD_KNOWN;
    // The entries are set by hand so that slot 3 claims to be free while all 15 blocks are used.
    // The list then lets the slot be chosen, and the check of the card's room is what has to stop
    // the save.
    for (MemCardSlotEntry &s : p.slots)
        s = {MEMCARD_SLOT_NO_ROOM, 1, {}, 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0};
    p.slots[0].status = MEMCARD_SLOT_SAVE; // a save elsewhere keeps the list open
    p.slots[0].ready = 1;
    p.slots[3].status = MEMCARD_SLOT_FREE;
    Menu_CreateSaveSlotListView(port, 15);
    MenuWidgetNode *list = MenuWidget_GetCurrentNode();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->id, 37 + port);
    // Puts the cursor on cell 3, the one marked free, so the confirmation below chooses it.
    MenuWidget_ClampCursor(list, 0, 3);
    Frame(0);
    Frame(kConfirm);
    Frame(0);
    ASSERT_NE(Win(40), nullptr);
    EXPECT_EQ(Line(g_MenuDialogLines[0]), MenuTexts()[71 + port]);
    EXPECT_EQ(Line(g_MenuDialogLines[1]), MenuTexts()[67]);
    EXPECT_EQ(Win(39), nullptr) << "no progress window";
    // No operation may be armed to start some frames later, and the folder must still hold only
    // its fifteen files.
    EXPECT_EQ(g_MemCardDelayedCallback, nullptr);
    EXPECT_EQ(Names(dirs_[port].path()).size(), 15u);
}

INSTANTIATE_TEST_SUITE_P(BothCards, MemCardPort, ::testing::Values(0, 1));

TEST_F(MemCard, TheProgressWindowSwallowsInput)
{
    Buffers buffers;
    static int below_events;
    below_events = 0;
    MenuWidgetNode *below = MenuWidget_CreateSimpleNode(31, nullptr, nullptr, 0);
    // Counts the events that reach the window underneath; a static, as the step function can't
    // capture. With the progress window on top the count has to stay 0.
    below->step = [](MenuWidgetNode *, uint32_t) { return ++below_events; };
    MenuWidget_SetCurrentNode(below);
    Menu_CreateMemCardProgressWidget(69);
    // Neither confirming nor cancelling may end the menu or close the progress window, as the card
    // operation decides when it goes.
    for (uint32_t pad : {0u, kConfirm, 0u, kCancel, 0u, kDown, 0u})
        EXPECT_EQ(Frame(pad), 0);
    EXPECT_EQ(below_events, 0);
    EXPECT_NE(Win(39), nullptr);
}

TEST_F(MemCard, APendingClearDataSaveWritesDigitOne)
{
    Buffers buffers;
    // Set before the dialog opens: the pending clear-data save is what makes the write use digit
    // 1.
    Menu_SetMemCardConfirmPending();
    Menu_OpenMemCardSelectDialog(1);
    int32_t result = 0;
    // Confirm card 1: scan, previews, the slot list; then confirm slot A.
    for (int i = 0; i < 20; ++i)
        result |= Frame(0);
    result |= Frame(kConfirm);
    for (int i = 0; i < 20 && !Win(37); ++i)
        result |= Frame(0);
    ASSERT_NE(Win(37), nullptr);
    // The list can open before the previews are all read, and a slot not yet read can't be chosen,
    // so the test waits for the known state before it confirms slot A.
    for (int i = 0; i < 20 && Port(0).state != MEMCARD_KNOWN; ++i)
        result |= Frame(0);
    result |= Frame(kConfirm);
    for (int i = 0; i < 60 && !Win(40); ++i)
        result |= Frame(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Names(dirs_[0].path()), std::vector<std::string>{SaveName(1, 0)});
    EXPECT_EQ(Line(g_MenuDialogLines[0]), MenuTexts()[83]);
    EXPECT_EQ(Win(39), nullptr) << "the progress window closed";
}

} // namespace

namespace
{

// Yes to the format question: the card is emptied, and after the settle
// frames the notice's confirmation scans it with its slot list.
TEST_F(MemCard, AnUnformattedCardIsFormattedAndScannedAgain)
{
    Buffers buffers;
    // Something on the card for the format to remove.
    WriteFile(Card(0, "JUNK"), 8192);
    Menu_OpenMemCardSelectDialog(1);
    for (int i = 0; i < 60 && Port(0).flags != MEMCARD_FLAG_PRESENT; ++i)
        Frame(0);
    ASSERT_EQ(Port(0).flags, MEMCARD_FLAG_PRESENT);
    // The folder itself always passes for a formatted card, so the flag is set by hand once the
    // card has been detected.
    Port(0).flags |= MEMCARD_FLAG_UNFORMATTED;
    Frame(kConfirm);
    Frame(0);
    ASSERT_NE(Win(42), nullptr) << "the format question";
    EXPECT_EQ(MemCard_GetActivePort(), 0);
    EXPECT_EQ(Port(0).state, MEMCARD_IDLE) << "no scan of an unformatted card";
    // The cursor starts on the lower answer; one step up reaches Yes before the confirmation.
    for (uint32_t pad : {0u, kUp, 0u, kConfirm, 0u})
        Frame(pad);
    EXPECT_EQ(Win(42), nullptr);
    ASSERT_NE(Win(39), nullptr) << "the progress window";
    EXPECT_EQ(g_MemCardProgressPrimList, 64);
    for (int i = 0; i < 40 && !Win(40); ++i)
        Frame(0);
    ASSERT_NE(Win(40), nullptr);
    EXPECT_EQ(Line(g_MenuDialogLines[0]), MenuTexts()[82]);
    EXPECT_EQ(Win(39), nullptr);
    EXPECT_TRUE(Names(dirs_[0].path()).empty()) << "formatted";
    // Equality with PRESENT shows that the unformatted flag is gone, so the scan that follows
    // isn't held back by it.
    EXPECT_EQ(Port(0).flags, MEMCARD_FLAG_PRESENT);
    Frame(0);
    // Confirming the notice is what starts the new scan; it ends with the slot list open and no
    // port left waiting for an answer.
    Frame(kConfirm);
    for (int i = 0; i < 30 && !Win(37); ++i)
        Frame(0);
    EXPECT_NE(Win(37), nullptr) << "scanned with its slot list";
    EXPECT_EQ(MemCard_GetActivePort(), -1) << "the prompt ended";
}

} // namespace
