// Whole-line layout for right-to-left translations: collecting a line,
// Arabic joining and lam-alef ligatures, a reduced bidirectional ordering for
// a right-to-left paragraph, mirroring, and squeezing a line narrower.
// Game thread only.
#pragma once

#include <cstdint>

#include "game/render/text_encoding.h"

enum {
    VQ_LINE_MAX = 160,
    VQ_SQUEEZE_NONE = 256,
};

/// A line being collected.
struct VqTextLine {
    uint32_t count;                    // letters held, at most 160
    int32_t width;                     // width of the finished line
    uint32_t squeeze;                  // 256 none; 128..255 target width in 256ths
    VqTextLetter letters[VQ_LINE_MAX]; // after finishing: visual order, x in the line
    uint32_t tags[VQ_LINE_MAX];        // the caller's tag of each letter
    uint32_t code_points[VQ_LINE_MAX];
    uint8_t fonts[VQ_LINE_MAX];   // 0, 1 or 2
    uint8_t pending[VQ_LINE_MAX]; // 1: only the code point is known yet
};

/// Bidirectional classes.
enum VqBidiClass {
    BIDI_L = 0,
    BIDI_R = 1,
    BIDI_AL = 2,
    BIDI_EN = 3,
    BIDI_ES = 4,
    BIDI_ET = 5,
    BIDI_AN = 6,
    BIDI_CS = 7,
    BIDI_NSM = 8,
    BIDI_WS = 9,
    BIDI_ON = 10,
};

/// Joining types of the Arabic forms table.
enum VqJoinType {
    JOIN_NONE = 1,
    JOIN_RIGHT = 2,
    JOIN_DUAL = 4,
};

/// One Arabic letter: its isolated presentation form (final, initial and
/// medial follow at + 1, + 2, + 3) and its joining type.
struct ArabicForms {
    uint16_t letter;
    uint16_t isolated;
    uint8_t type; // VqJoinType
};

/// Fires hook 52 with {-1, 0}: non-zero when a handler answered non-zero.
int VqText_RightToLeft(void);

/// Empties the line: count 0, width 0, squeeze 256.
void VqText_LineStart(VqTextLine *line);

/// Appends a laid-out letter with its code point; ignored past 160 letters.
void VqText_LineAdd(VqTextLine *line, int font, const VqTextLetter *letter, uint32_t tag);

/// Reads one code of the text into the line; returns the bytes used as
/// VqText_Read does, and fills read when the code was read the ordinary way.
int VqText_LineRead(VqTextLine *line, int font, const uint8_t *text, int len, uint32_t tag,
                    VqTextRead *read);

/// Shapes, orders, mirrors and places the held letters, squeezes the line
/// when asked, and returns its width. b is passed to the mod hooks.
int VqText_LineFinish(VqTextLine *line, int b);

/// Visual order of n code points (at most 160) in a right-to-left paragraph:
/// order[i] is the logical index shown at visual position i; mirror (may be
/// null) gets 1 where that letter must be mirrored. Nothing for n <= 0.
void VqText_Order(const uint32_t *codes, int n, int *order, uint8_t *mirror);

/// Bidirectional class of a code point (VqBidiClass).
int BidiClass(uint32_t cp);
/// True for a combining mark (class NSM).
bool IsMark(uint32_t cp);
/// The forms-table entry of an Arabic letter, or null.
const ArabicForms *FormsOf(uint32_t cp);

/// Shapes n code points (at most 160) in place: marks and the alef of a
/// lam-alef pair get keep 0, the rest their joining form; joins[i] is 1 when
/// letter i joins the next one.
void JoinLetters(uint32_t *codes, int n, uint8_t *keep, uint8_t *joins);

/// Squeezes n placed letters to v/256 of width (v 128..255), spaces first,
/// then right bearings, then spaces again, then glyph texels; spaces[i] is 1
/// for a space. Rewrites x and quad width; returns the squeezed width.
int Squeeze(VqTextLetter *letters, int n, const uint8_t *spaces, int width, int v);
