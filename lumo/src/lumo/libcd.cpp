// CD commands: positions, results, the volume matrix and the stream switches.
#include "lumo/libcd.h"

#include "lumo/kernel.h"
#include "lumo/libcd_internal.h"
#include "lumo/lumo_log.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_platform_ops.h"

#include <cstring>

// Carries out CD commands on one shared state record. CdControlB passes a command to cd_cw, which
// stores any given position first and makes up to four attempts. CD_cw checks the range, runs the
// command through RunCommand and raises a CD event, and CD_sync then hands back the stored reply.
// Streaming starts only if CdlModeRT is set and a read callback is installed before the read
// command. The playing flags, mode, volume and callback change under the platform's audio lock,
// because the mixer pulls samples with that lock held.
CdDriveState g_CdDrive = {
    .status = 0,
    .mode = 0,
    .pos = {0x02, 0, 0, 0},
    .filter_file = 0,
    .filter_channel = 0,
    .playing = 0,
    .xa_active = 0,
    .muted = 0,
    .track_open = 0,
    .result = {},
    .result_len = 0,
    .last_intr = CdlComplete,
    .passthrough = 1,
    .volume = {0x80, 0, 0x80, 0},
    .read_cb = nullptr,
    .xa = {},
};

// Indexed by command code and used only in log messages; the 32 entries match the range CD_cw lets
// through.
static const char *const CD_comstr[32] = {
    "CdlSync",    "CdlNop",
    "CdlSetloc",  "CdlPlay",
    "CdlForward", "CdlBackward",
    "CdlReadN",   "CdlStandby",
    "CdlStop",    "CdlPause",
    "CdlReset",   "CdlMute",
    "CdlDemute",  "CdlSetfilter",
    "CdlSetmode", "CdlGetparam",
    "CdlGetlocL", "CdlGetlocP",
    "?",          "CdlGetTN",
    "CdlGetTD",   "CdlSeekL",
    "CdlSeekP",   "?",
    "?",          "?",
    "?",          "CdlReadS",
    "?",          "?",
    "?",          "?",
};

// Tens go in the high nibble: 59 gives 5 * 16 + 9 = 0x59. Values of 160 and up no longer fit the
// byte.
static uint8_t ToBcd(int v)
{
    return static_cast<uint8_t>((v / 10) * 16 + v % 10);
}
static int FromBcd(uint8_t b)
{
    return (b >> 4) * 10 + (b & 15);
}

// Adds the 150-sector lead of two seconds at 75 sectors each: sector 16 becomes 166, which is
// 00:02:16. Leaves the track field as it was; sectors below -150 have no valid position.
CdPos *CdIntToPos(int sector, CdPos *pos)
{
    const int a = sector + 150;
    pos->minute = ToBcd(a / 4500);
    pos->second = ToBcd((a / 75) % 60);
    pos->sector = ToBcd(a % 75);
    return pos;
}

// Inverse of CdIntToPos: 00:02:16 gives 2 * 75 + 16 - 150 = 16. Positions before 00:02:00 come out
// negative.
int CdPosToInt(const CdPos *pos)
{
    return (FromBcd(pos->minute) * 60 + FromBcd(pos->second)) * 75 + FromBcd(pos->sector) - 150;
}

// Returns the new callback, not the one it replaces.
CdReadCallback Lumo_CdSetReadCB(CdReadCallback callback)
{
    Lumo_Platform()->AudioLock();
    g_CdDrive.read_cb = callback;
    Lumo_Platform()->AudioUnlock();
    return callback;
}

static int CD_vol(const CdAudioVolume *volume)
{
    Lumo_Platform()->AudioLock();
    g_CdDrive.volume = *volume;
    const bool unity_l = volume->val0 == 0x7F || volume->val0 == 0x80;
    const bool unity_r = volume->val2 == 0x7F || volume->val2 == 0x80;
    // Both 0x7F and 0x80 count as full volume, so {0x80, 0, 0x7F, 0} sets the flag, while any
    // cross-channel level or a side at 0x40 clears it.
    g_CdDrive.passthrough = unity_l && unity_r && volume->val1 == 0 && volume->val3 == 0;
    Lumo_Platform()->AudioUnlock();
    return 0;
}

int CdMix(const CdAudioVolume *volume)
{
    CD_vol(volume);
    return 1;
}

// Keeps the reply for a later CD_sync and also copies it out at once if the caller gave a buffer.
static void StoreResult(const uint8_t *bytes, int length, int code, uint8_t *result)
{
    std::memcpy(g_CdDrive.result, bytes, static_cast<size_t>(length));
    g_CdDrive.result_len = length;
    g_CdDrive.last_intr = code;
    if (result) std::memcpy(result, bytes, static_cast<size_t>(length));
}

static int ErrorResult(uint8_t *result)
{
    // The error bit goes into the reply only; the drive's own status is unchanged.
    const uint8_t bytes[4] = {static_cast<uint8_t>(g_CdDrive.status | 1), 0x80, 0, 0};
    StoreResult(bytes, 4, CdlDiskError, result);
    return -1;
}

// Stops XA or CD audio; `close_track` also drops the open track.
static void StopAudio(bool close_track)
{
    // Flags and queued samples are cleared under one lock, so the mixer cannot pull between the
    // two steps.
    Lumo_Platform()->AudioLock();
    g_CdDrive.playing = 0;
    g_CdDrive.xa_active = 0;
    if (close_track) g_CdDrive.track_open = 0;
    Lumo_SpuFlushCdSamples();
    Lumo_Platform()->AudioUnlock();
}

// Without CdlModeRT this ends any streaming and only marks the status. With it but no read
// callback, nothing starts, yet the command still succeeds.
static int StartRead(void)
{
    if (!(g_CdDrive.mode & CdlModeRT)) {
        Lumo_Platform()->AudioLock();
        g_CdDrive.playing = 0;
        g_CdDrive.xa_active = 0;
        Lumo_Platform()->AudioUnlock();
        g_CdDrive.status |= 0x20;
        return 0;
    }
    Lumo_Platform()->AudioLock();
    if (g_CdDrive.read_cb) {
        CdXa_Reset();
        Lumo_SpuFlushCdSamples();
        // Starts one sector before the target: position 00:02:16 gives 15.
        g_CdDrive.xa.sector = CdPosToInt(&g_CdDrive.pos) - 1;
        g_CdDrive.xa_active = 1;
        g_CdDrive.playing = 1;
    }
    Lumo_Platform()->AudioUnlock();
    return 0;
}

static int GetlocL(uint8_t *result)
{
    Lumo_Platform()->AudioLock();
    int sector = g_CdDrive.xa_active ? g_CdDrive.xa.sector : CdPosToInt(&g_CdDrive.pos);
    Lumo_Platform()->AudioUnlock();
    // A stream just started at sector 0 stands at -1, which is reported as 0.
    if (sector < 0) sector = 0;
    CdPos pos = {};
    CdIntToPos(sector, &pos);
    const uint8_t bytes[8] = {
        pos.minute, pos.second, pos.sector, 1, g_CdDrive.filter_file, g_CdDrive.filter_channel,
        0,          0};
    StoreResult(bytes, 8, CdlComplete, result);
    return 0;
}

// Carries out one command. 0, -1 (failed or unknown), -2 (missing pointer).
static int RunCommand(int command, const uint8_t *param, uint8_t *result)
{
    const bool needs_param = command == CdlSetloc || command == CdlSetfilter ||
                             command == CdlSetmode || command == CdlGetTD;
    const bool needs_result = command == CdlGetlocL || command == CdlGetTN || command == CdlGetTD;
    // Needs a command in 0..31, which CD_cw has checked.
    const char *name = CD_comstr[command];
    const bool no_param = needs_param && !param;
    const bool no_result = needs_result && !result;
    if (no_param || no_result) {
        if (no_param && no_result)
            lumo_log(LUMO_LOG_E, __FILE__, __LINE__, "CD_command", "%s got NULL param/result",
                     name);
        else if (no_param)
            lumo_log(LUMO_LOG_E, __FILE__, __LINE__, "CD_command", "%s got NULL param", name);
        else
            lumo_log(LUMO_LOG_E, __FILE__, __LINE__, "CD_command", "%s got NULL result", name);
        return -2;
    }
    switch (command) {
    case CdlNop:
        // Without a result buffer the previously stored reply stays in place.
        if (result) {
            const uint8_t bytes[4] = {g_CdDrive.status, 0, 0, 0};
            StoreResult(bytes, 4, CdlComplete, result);
        }
        return 0;
    case CdlSetloc:
        std::memcpy(&g_CdDrive.pos, param, 4);
        return 0;
    case CdlPlay:
        if (!(g_CdDrive.mode & CdlModeDA)) {
            lumo_log(LUMO_LOG_W, __FILE__, __LINE__, "lumo_play",
                     "CdlModeDA not active, audio will not be played");
        } else if (!g_CdDrive.playing) {
            // No per-track audio files are registered, so no track opens.
            lumo_log(LUMO_LOG_W, __FILE__, __LINE__, "lumo_play", "no track found for sector %d",
                     CdPosToInt(&g_CdDrive.pos));
        }
        return 0;
    case CdlReadN:
    case CdlReadS:
        return StartRead();
    case CdlStop:
        StopAudio(true);
        return 0;
    case CdlPause:
        StopAudio(false);
        return 0;
    case CdlMute:
    case CdlDemute:
        Lumo_Platform()->AudioLock();
        g_CdDrive.muted = command == CdlMute;
        Lumo_Platform()->AudioUnlock();
        return 0;
    case CdlSetfilter:
        g_CdDrive.filter_file = param[0];
        g_CdDrive.filter_channel = param[1];
        return 0;
    case CdlSetmode:
        // StartRead tests the stored mode, so a streaming mode has to be set before the read
        // command.
        if (param[0] & (CdlModeDA | CdlModeRT)) Lumo_Platform()->AudioInit();
        Lumo_Platform()->AudioLock();
        g_CdDrive.mode = param[0];
        Lumo_Platform()->AudioUnlock();
        return 0;
    case CdlGetlocL:
        return GetlocL(result);
    case CdlGetTN:
    case CdlGetTD:
        return ErrorResult(result); // no track table
    // Seeks end here too: cd_cw has already stored the position they carry through CdlSetloc.
    default:
        return 0; // accepted without effect
    }
}

static int CD_cw(int command, const uint8_t *param, uint8_t *result)
{
    int rc;
    if (command < 0 || command > 31) {
        LUMO_LOGE("com %X invalid", static_cast<unsigned>(command));
        rc = -1;
    } else {
        rc = RunCommand(command, param, result);
        // After a failure the code stays as it was, or as ErrorResult set it.
        if (rc == 0) g_CdDrive.last_intr = CdlComplete;
    }
    // Raised on failure too, and once per inner command: a CdlReadN with a position raises two
    // events, one for CdlSetloc and one for the read.
    Lumo_KernelRaise(KEVENT_CLASS_CD, 0x1000);
    return rc;
}

static bool TakesPosition(int command)
{
    return command == CdlPlay || command == CdlReadN || command == CdlSeekL ||
           command == CdlSeekP || command == CdlReadS;
}

static int cd_cw(int command, const uint8_t *param, uint8_t *result)
{
    for (int attempt = 0; attempt < 4; attempt++) {
        if (command != CdlNop && (g_CdDrive.status & 0x10)) CD_cw(CdlNop, nullptr, nullptr);
        // A failed CdlSetloc uses up the attempt, so the command never runs from a stale position.
        if (TakesPosition(command) && param && CD_cw(CdlSetloc, param, nullptr) != 0) continue;
        if (CD_cw(command, param, result) == 0) return 0;
    }
    return -1;
}

int CD_sync(int mode, uint8_t *result)
{
    (void)mode;
    // Copies the last stored reply, which may come from an earlier command; the buffer must hold
    // result_len bytes, up to 8 after CdlGetlocL.
    if (result) std::memcpy(result, g_CdDrive.result, static_cast<size_t>(g_CdDrive.result_len));
    return g_CdDrive.last_intr;
}

int CdControlB(uint8_t command, const uint8_t *param, uint8_t *result)
{
    const int rc = cd_cw(command, param, result);
    // CD_sync runs only on success, so after a failure the buffer keeps what the command itself
    // wrote.
    return rc == 0 && CD_sync(0, result) == CdlComplete ? 1 : 0;
}
