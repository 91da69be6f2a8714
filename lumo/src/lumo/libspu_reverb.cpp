// SPU library reverb: the ten presets, their parameters and the work area.
#include "lumo/kernel.h"
#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"

#include <algorithm>

// Switches the reverb on and off, loads one of ten register presets with optional delay and
// feedback changes, and zeroes the sound RAM it works in. A mode change goes through
// SpuSetReverbModeParam, which checks the work area against the allocation table, builds a
// register set from the preset and writes it with reverb writes disabled. The chosen mode, its
// settings and its start address stay in the globals here, and later partial updates and
// SpuSetReverb rely on them. Depth must be set after the mode, because a mode change zeroes it.
int32_t _spu_rev_flag;
// Nonzero makes WorkAreaTaken skip the allocation check.
int32_t _spu_rev_reserve_wa;
// Work-area start in units of 8 bytes, the form written to SPU_REV_BASE.
int32_t _spu_rev_offsetaddr;
SpuReverbAttr _spu_rev_attr;

// Work-area starts in 8-byte units, indexed by mode; a lower start means a larger area. Mode 1
// begins at 0xFB28 * 8 = 0x7D940.
const uint16_t _spu_rev_startaddr[10] = {0xFFFE, 0xFB28, 0xFC18, 0xF6F8, 0xF204,
                                         0xEA44, 0xE128, 0xCFF8, 0xCFF8, 0xF880};

// Registers 0x1C0..0x1FE of each mode, in order.
const SpuReverbRegs _spu_rev_param[10] = {
    {0, {}},
    {0, {0x7D,   0x5B,   0x6D80, 0x54B8, 0xBED0, 0x0000, 0x0000, 0xBA80, 0x5800, 0x5300, 0x04D6,
         0x0333, 0x03F0, 0x0227, 0x0374, 0x01EF, 0x0334, 0x01B5, 0x0000, 0x0000, 0x0000, 0x0000,
         0x0000, 0x0000, 0x0000, 0x0000, 0x01B4, 0x0136, 0x00B8, 0x005C, 0x8000, 0x8000}},
    {0, {0x33,   0x25,   0x70F0, 0x4FA8, 0xBCE0, 0x4410, 0xC0F0, 0x9C00, 0x5280, 0x4EC0, 0x03E4,
         0x031B, 0x03A4, 0x02AF, 0x0372, 0x0266, 0x031C, 0x025D, 0x025C, 0x018E, 0x022F, 0x0135,
         0x01D2, 0x00B7, 0x018F, 0x00B5, 0x00B4, 0x0080, 0x004C, 0x0026, 0x8000, 0x8000}},
    {0, {0xB1,   0x7F,   0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xB4C0, 0x5280, 0x4EC0, 0x0904,
         0x076B, 0x0824, 0x065F, 0x07A2, 0x0616, 0x076C, 0x05ED, 0x05EC, 0x042E, 0x050F, 0x0305,
         0x0462, 0x02B7, 0x042F, 0x0265, 0x0264, 0x01B2, 0x0100, 0x0080, 0x8000, 0x8000}},
    {0, {0xE3,   0xA9,   0x6F60, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xA680, 0x5680, 0x52C0, 0x0DFB,
         0x0B58, 0x0D09, 0x0A3C, 0x0BD9, 0x0973, 0x0B59, 0x08DA, 0x08D9, 0x05E9, 0x07EC, 0x04B0,
         0x06EF, 0x03D2, 0x05EA, 0x031D, 0x031C, 0x0238, 0x0154, 0x00AA, 0x8000, 0x8000}},
    {0, {0x1A5,  0x139,  0x6000, 0x5000, 0x4C00, 0xB800, 0xBC00, 0xC000, 0x6000, 0x5C00, 0x15BA,
         0x11BB, 0x14C2, 0x10BD, 0x11BC, 0x0DC1, 0x11C0, 0x0DC3, 0x0DC0, 0x09C1, 0x0BC4, 0x07C1,
         0x0A00, 0x06CD, 0x09C2, 0x05C1, 0x05C0, 0x041A, 0x0274, 0x013A, 0x8000, 0x8000}},
    {0, {0x33D,  0x231,  0x7E00, 0x5000, 0xB400, 0xB000, 0x4C00, 0xB000, 0x6000, 0x5400, 0x1ED6,
         0x1A31, 0x1D14, 0x183B, 0x1BC2, 0x16B2, 0x1A32, 0x15EF, 0x15EE, 0x1055, 0x1334, 0x0F2D,
         0x11F6, 0x0C5D, 0x1056, 0x0AE1, 0x0AE0, 0x07A2, 0x0464, 0x0232, 0x8000, 0x8000}},
    {0, {0x1,    0x1,    0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x0000, 0x8100, 0x0000, 0x0000, 0x1FFF,
         0x0FFF, 0x1005, 0x0005, 0x0000, 0x0000, 0x1005, 0x0005, 0x0000, 0x0000, 0x0000, 0x0000,
         0x0000, 0x0000, 0x0000, 0x0000, 0x1004, 0x1002, 0x0004, 0x0002, 0x8000, 0x8000}},
    {0, {0x1,    0x1,    0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x1FFF,
         0x0FFF, 0x1005, 0x0005, 0x0000, 0x0000, 0x1005, 0x0005, 0x0000, 0x0000, 0x0000, 0x0000,
         0x0000, 0x0000, 0x0000, 0x0000, 0x1004, 0x1002, 0x0004, 0x0002, 0x8000, 0x8000}},
    {0, {0x17,   0x13,   0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0x8500, 0x5F80, 0x54C0, 0x0371,
         0x02AF, 0x02E5, 0x01DF, 0x02B0, 0x01D7, 0x0358, 0x026A, 0x01D6, 0x011E, 0x012D, 0x00B1,
         0x011F, 0x0059, 0x01A0, 0x00E3, 0x0058, 0x0040, 0x0028, 0x0014, 0x8000, 0x8000}},
};

// Register indices inside a set (register 0x1C0 + 2 x index).
enum {
    // An index is also the bit number in SpuReverbRegs::mask: vWALL, index 7, is register 0x1CE
    // and mask bit 7.
    RV_dAPF1 = 0,
    RV_dAPF2 = 1,
    RV_vWALL = 7,
    RV_mLSAME = 10,
    RV_mRSAME = 11,
    RV_mLCOMB1 = 12,
    RV_mRCOMB1 = 13,
    RV_dLSAME = 16,
    RV_dRSAME = 17,
    RV_mLAPF1 = 26,
    RV_mRAPF1 = 27,
    RV_mLAPF2 = 28,
    RV_mRAPF2 = 29,
};
// Bits 10, 11, 12, 16, 26 and 27, the six registers the delay formulas rewrite. Keep it in step
// with those assignments, or a delay-only change leaves some registers unwritten.
constexpr uint32_t kDelayMask = 0x0C011C00u;

// Reads the control register back first, so that its other bits survive the change.
static void SetReverbWrite(bool on)
{
    const uint16_t control = Lumo_SpuRead(SPU_CONTROL);
    Lumo_SpuWrite(SPU_CONTROL, static_cast<uint16_t>(on ? control | SPU_CTRL_REVERB_WRITE
                                                        : control & ~SPU_CTRL_REVERB_WRITE));
}

static bool WorkAreaTaken(uint32_t start)
{
    return !_spu_rev_reserve_wa && _SpuIsInAllocateArea_(start);
}

int32_t SpuSetReverb(int32_t on)
{
    if (on == SPU_ON) {
        // Checked on every switch-on, because the allocations may have changed since the mode was
        // set.
        if (!WorkAreaTaken(static_cast<uint32_t>(_spu_rev_offsetaddr))) {
            _spu_rev_flag = 1;
            SetReverbWrite(true);
        } else {
            _spu_rev_flag = 0;
            SetReverbWrite(false);
        }
    } else if (on == SPU_OFF) {
        _spu_rev_flag = 0;
        SetReverbWrite(false);
    }
    // Reports the state reached, not the one requested: 0 after SPU_ON means the work area is
    // allocated. Arguments other than SPU_ON and SPU_OFF change nothing.
    return _spu_rev_flag;
}

void _spu_setReverbAttr(const SpuReverbRegs *set)
{
    for (int k = 0; k < 32; k++)
        if (set->mask == 0 || (set->mask & (1u << k)))
            Lumo_SpuWrite(SPU_REV_REGS + 2 * k, set->regs[k]);
}

int32_t SpuSetReverbModeParam(const SpuReverbAttr *attr)
{
    // A zero mask selects every field, including the mode.
    const uint64_t mask = attr->mask ? attr->mask : ~0ull;
    const bool set_mode = mask & SPU_REV_MODE;
    bool clear_wa = false;
    SpuReverbRegs regs = {0, {}};
    bool write_regs = false;

    if (set_mode) {
        int32_t mode = attr->mode;
        if (mode & SPU_REV_MODE_CLEAR_WA) {
            mode &= ~SPU_REV_MODE_CLEAR_WA;
            clear_wa = true;
        }
        // Both rejections come before any global or register is touched, so a failed call leaves
        // the current reverb running.
        if (mode < 0 || mode > 9) return -1;
        if (WorkAreaTaken(_spu_rev_startaddr[mode])) return -1;
        _spu_rev_attr.mode = mode;
        _spu_rev_offsetaddr = _spu_rev_startaddr[mode];
        regs = _spu_rev_param[mode];
        // These defaults match the presets' own registers; the delay and feedback steps below may
        // replace them.
        _spu_rev_attr.delay = mode == 7 || mode == 8 ? 127 : 0;
        _spu_rev_attr.feedback = mode == 7 ? 127 : 0;
        write_regs = true;
    }
    const int32_t mode = _spu_rev_attr.mode;
    if ((mask & SPU_REV_DELAYTIME) && (mode == 7 || mode == 8)) {
        // Without a mode change the preset only supplies the base offsets, and the mask limits the
        // write to the delay registers.
        if (!set_mode) {
            regs = _spu_rev_param[mode];
            regs.mask = kDelayMask;
        }
        _spu_rev_attr.delay = attr->delay;
        // Scales 0..127 so that 127 reproduces the preset: a = 0x1000 and b = 0x2000, giving
        // mLSAME = 0x2000 - 1 = 0x1FFF and mLCOMB1 = 0x1000 + 5 = 0x1005. A delay of 64 gives a =
        // 2064.
        const int32_t a = attr->delay * 4096 / 127;
        const int32_t b = attr->delay * 8192 / 127;
        uint16_t *r = regs.regs;
        r[RV_mLSAME] = static_cast<uint16_t>(b - r[RV_dAPF1]);
        r[RV_mRSAME] = static_cast<uint16_t>(a - r[RV_dAPF2]);
        r[RV_mLCOMB1] = static_cast<uint16_t>(a + r[RV_mRCOMB1]);
        r[RV_dLSAME] = static_cast<uint16_t>(a + r[RV_dRSAME]);
        r[RV_mLAPF1] = static_cast<uint16_t>(a + r[RV_mLAPF2]);
        r[RV_mRAPF1] = static_cast<uint16_t>(a + r[RV_mRAPF2]);
        write_regs = true;
    }
    if ((mask & SPU_REV_FEEDBACK) && (mode == 7 || mode == 8)) {
        if (!write_regs) regs = _spu_rev_param[mode];
        // Adds vWALL to the delay registers if those were prepared above, else selects it alone.
        // With a mode change the mask stays 0, so the whole set is written.
        if (!set_mode) regs.mask = (write_regs ? regs.mask : 0) | (1u << RV_vWALL);
        _spu_rev_attr.feedback = attr->feedback;
        // A feedback of 127 gives 0x8100, the value in mode 7's preset.
        regs.regs[RV_vWALL] = static_cast<uint16_t>(attr->feedback * 0x8100 / 127);
        write_regs = true;
    }

    const bool was_on = Lumo_SpuRead(SPU_CONTROL) & SPU_CTRL_REVERB_WRITE;
    if (set_mode) {
        // Reverb writes stay off while the registers, work area and base change, so the unit
        // cannot write into sound RAM with a half-changed setup.
        SetReverbWrite(false);
        Lumo_SpuWrite(SPU_REV_VOL_L, 0);
        Lumo_SpuWrite(SPU_REV_VOL_R, 0);
        // The depth fields in attr are ignored on a mode change, even when their mask bits are
        // set.
        _spu_rev_attr.depth.left = 0;
        _spu_rev_attr.depth.right = 0;
        regs.mask = 0;
        _spu_setReverbAttr(&regs);
    } else {
        if (mask & SPU_REV_DEPTHL) {
            Lumo_SpuWrite(SPU_REV_VOL_L, static_cast<uint16_t>(attr->depth.left));
            _spu_rev_attr.depth.left = attr->depth.left;
        }
        if (mask & SPU_REV_DEPTHR) {
            Lumo_SpuWrite(SPU_REV_VOL_R, static_cast<uint16_t>(attr->depth.right));
            _spu_rev_attr.depth.right = attr->depth.right;
        }
        if (write_regs) _spu_setReverbAttr(&regs);
    }
    if (clear_wa) SpuClearReverbWorkArea(_spu_rev_attr.mode);
    if (set_mode) {
        // The base moves only after the optional clear, and writes resume only if they were
        // enabled on entry.
        Lumo_SpuWrite(SPU_REV_BASE, static_cast<uint16_t>(_spu_rev_offsetaddr));
        if (was_on) SetReverbWrite(true);
    }
    return 0;
}

// Answers from the stored settings, not the registers, and leaves attr->mask untouched.
void SpuGetReverbModeParam(SpuReverbAttr *attr)
{
    attr->mode = _spu_rev_attr.mode;
    attr->depth = _spu_rev_attr.depth;
    attr->delay = _spu_rev_attr.delay;
    attr->feedback = _spu_rev_attr.feedback;
}

// Delay and feedback return to the mode's defaults, since only the mode bit is set.
int32_t SpuSetReverbModeType(int32_t mode)
{
    SpuReverbAttr attr = {};
    attr.mask = SPU_REV_MODE;
    attr.mode = mode;
    return SpuSetReverbModeParam(&attr);
}

void SpuSetReverbModeDepth(int16_t left, int16_t right)
{
    Lumo_SpuWrite(SPU_REV_VOL_L, static_cast<uint16_t>(left));
    Lumo_SpuWrite(SPU_REV_VOL_R, static_cast<uint16_t>(right));
}

int32_t SpuClearReverbWorkArea(int32_t mode)
{
    if (mode < 0 || mode > 9) return -1;
    if (WorkAreaTaken(_spu_rev_startaddr[mode])) return -1;
    uint32_t address;
    uint32_t length;
    if (mode == 0) {
        // Mode 0 clears just the 128 bytes from 0x7FF80.
        address = 0xFFF0u * 8;
        length = 16 * 8;
    } else {
        address = static_cast<uint32_t>(_spu_rev_startaddr[mode]) * 8;
        length = SPU_RAM_SIZE - address;
    }
    // The caller's transfer mode and callback are set aside during the loop and restored
    // afterwards.
    const int32_t saved_mode = _spu_trans_mode;
    const SpuTransferCallbackProc saved_callback = _spu_transferCallback;
    _spu_trans_mode = SPU_TRANSFER_BY_DMA;
    _spu_transferCallback = nullptr;
    while (length > 0) {
        // _spu_zerobuf holds 1024 bytes, so larger areas go in pieces, the last possibly shorter.
        const uint32_t n = std::min<uint32_t>(length, sizeof _spu_zerobuf);
        Lumo_SpuWrite(SPU_TRANSFER_ADDR, static_cast<uint16_t>(address / 8));
        Lumo_SpuMemWrite(address, _spu_zerobuf, n);
        _spu_DmaDone();
        WaitEvent(_spu_EVdma);
        address += n;
        length -= n;
    }
    _spu_trans_mode = saved_mode;
    _spu_transferCallback = saved_callback;
    return 0;
}
