/*
 * Copies the sound globals by value into one heap snapshot when a guard is built, and copies them
 * back when it goes. The snapshot covers the emulator, its registers, the library's loose
 * variables, the CD drive and the fake kernel. The audio output is not in it: the destructor stops
 * it first, then sets fixed defaults.
 */
#include "sound_state.h"

#include "fake_kernel.h"
#include "lumo/libcd_internal.h"
#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "platform/sdl3_audio.h"

#include <cstring>

// The SPU library's state under the SDK's names.
struct SpuLibraryState {
    int32_t tsa, trans_mode, trans_mode2, in_transfer, is_called, ev_dma;
    int32_t rev_flag, rev_reserve_wa, rev_offsetaddr;
    SpuReverbAttr rev_attr;
    uint32_t dma_dpcr;
    uint16_t center_note[24];
    SpuTransferCallbackProc transfer_callback;
    // Kept as a pointer only; the list it points to is not copied.
    uint32_t *mem_list;
    int32_t alloc_block_num, alloc_last_num;
};

struct SoundState {
    SpuState spu;
    uint16_t registers[SPU_REG_COUNT];
    SpuLibraryState library;
    CdDriveState drive;
    FakeKernel kernel;
};

// The braces fill SpuLibraryState by position, so their order must match the field order exactly.
// An array cannot be initialised from another one, hence the {} for center_note and the memcpy
// after it.
static void SaveLibrary(SpuLibraryState *s)
{
    *s = {_spu_tsa,
          _spu_trans_mode,
          _spu_transMode,
          _spu_inTransfer,
          _spu_isCalled,
          _spu_EVdma,
          _spu_rev_flag,
          _spu_rev_reserve_wa,
          _spu_rev_offsetaddr,
          _spu_rev_attr,
          _dma_dpcr,
          {},
          _spu_transferCallback,
          _spu_memList,
          _spu_AllocBlockNum,
          _spu_AllocLastNum};
    std::memcpy(s->center_note, _spu_voice_centerNote, sizeof s->center_note);
}

// A field added to SpuLibraryState needs a line here as well as in SaveLibrary.
static void RestoreLibrary(const SpuLibraryState &s)
{
    _spu_tsa = s.tsa;
    _spu_trans_mode = s.trans_mode;
    _spu_transMode = s.trans_mode2;
    _spu_inTransfer = s.in_transfer;
    _spu_isCalled = s.is_called;
    _spu_EVdma = s.ev_dma;
    _spu_rev_flag = s.rev_flag;
    _spu_rev_reserve_wa = s.rev_reserve_wa;
    _spu_rev_offsetaddr = s.rev_offsetaddr;
    _spu_rev_attr = s.rev_attr;
    _dma_dpcr = s.dma_dpcr;
    std::memcpy(_spu_voice_centerNote, s.center_note, sizeof s.center_note);
    _spu_transferCallback = s.transfer_callback;
    _spu_memList = s.mem_list;
    _spu_AllocBlockNum = s.alloc_block_num;
    _spu_AllocLastNum = s.alloc_last_num;
}

SoundStateGuard::SoundStateGuard() : m_saved(std::make_unique<SoundState>())
{
    // m_env is already built when this body runs, and puts the variable back after the
    // destructor's body.
    m_env.Unset("LUMO_AUDIO_CLOCK");
    SoundState &s = *m_saved;
    s.spu = g_Spu;
    std::memcpy(s.registers, spu_RXX, sizeof s.registers);
    SaveLibrary(&s.library);
    s.drive = g_CdDrive;
    s.kernel = g_FakeKernel;
}

SoundStateGuard::~SoundStateGuard()
{
    // The output first: a device callback must not mix while the rest goes back.
    Lumo_AudioDestroy();
    Lumo_AudioSetOutputVolume(100);
    Sdl3Audio_SetSpeed(1);
    const SoundState &s = *m_saved;
    g_Spu = s.spu;
    std::memcpy(spu_RXX, s.registers, sizeof s.registers);
    RestoreLibrary(s.library);
    g_CdDrive = s.drive;
    g_FakeKernel = s.kernel;
}
