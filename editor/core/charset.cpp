// Letter codes, the hand-written Shift_JIS decoder (over CP932 for the
// double-byte table) and the title builder.
#include "editor/core/charset.h"

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <mutex>

#include <vq/bytes_le.h>

namespace editor::charset
{

// [SECTION] Game letter codes

namespace
{

// Character of each code 0x00..0x4D.
constexpr std::string_view kLetters = "0123456789+-=*% ABCDEFGHIJKLMNOPQRSTUVWXYZ&!?\"',"
                                      "abcdefghijklmnopqrstuvwxyz.:;/";
// A code is an index into this string, so inserting or moving a character changes the meaning of
// stored names. 'A' is 0x10 and 'a' is 0x30.
static_assert(kLetters.size() == 0x4E);

int LetterCode(char c)
{
    size_t pos = kLetters.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// Writes the shortest UTF-8 form: U+2212 takes the three-byte branch and becomes E2 88 92. It does
// not check for surrogates; the decoders replace those before calling.
void AppendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

} // namespace

std::string vq_decode(const uint8_t *field, size_t length)
{
    std::string out;
    // The bound on `i` also ends a field that has no 0xFF. Bytes 10 11 FF 12 give "AB": nothing
    // after the terminator is read.
    for (size_t i = 0; i < length && field[i] != 0xFF; ++i) {
        if (field[i] < kLetters.size()) out += kLetters[field[i]];
    }
    return out;
}

void vq_encode_fixed(std::string_view text, uint8_t *field, size_t length, size_t max)
{
    // Filling first means the terminator is already in place wherever the text ends, and no bytes
    // of a longer old name survive.
    std::memset(field, 0xFF, length);
    // One byte is held back for the terminator: length 8 with max 20 allows 7 characters. A zero
    // length must be caught here, since length - 1 would wrap to a huge value.
    size_t limit = length == 0 ? 0 : std::min(length - 1, max);
    size_t used = 0;
    for (char c : text) {
        if (used >= limit) break;
        int code = LetterCode(c);
        // Dropped characters do not advance `used`, so they take no room from later ones.
        if (code >= 0 && static_cast<unsigned char>(c) < 0x80)
            field[used++] = static_cast<uint8_t>(code);
    }
}

// [SECTION] Shift_JIS decoding

namespace
{

// The double-byte table comes from the system's CP932 converter; the byte
// structure, the user-defined area and error handling are ours.
std::optional<uint32_t> Cp932Pair(uint8_t lead, uint8_t trail)
{
    static std::mutex lock;
    // The converter is opened once and kept for the life of the process. Its conversion state is
    // shared by every caller, so the lock must be held from the reset to the end of the
    // conversion. If it cannot be opened, each pair that needs the table decodes as U+FFFD.
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::lock_guard<std::mutex> guard(lock);
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    uint8_t outBuf[8] = {};
    char *inPtr = in;
    char *outPtr = reinterpret_cast<char *>(outBuf);
    size_t inLeft = 2;
    size_t outLeft = sizeof outBuf;
    // This call with null buffers puts the converter back in its initial state, so a failed pair
    // cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Accept only a pair that was consumed whole and gave exactly one 4-byte code point.
    if (rc == static_cast<size_t>(-1) || inLeft != 0 || sizeof outBuf - outLeft != 4)
        return std::nullopt;
    // The read is little-endian to match the "UTF-32LE" requested above.
    return vq::ReadU32(outBuf);
}

// Pointer into the double-byte table as the browsers' decoder computes it.
std::optional<uint32_t> DoubleByte(uint8_t lead, uint8_t trail)
{
    // Valid trail bytes are 0x40 to 0x7E and 0x80 to 0xFC, 63 + 125 = 188 for each lead byte; 0x7F
    // is not among them.
    if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)))
        return std::nullopt;
    // The two lead ranges are joined into one run of rows: 0x9F is row 30 and 0xE0 is row 31. The
    // trail offset likewise closes the gap at 0x7F. Example: 0x82 0x60 gives 1 * 188 + 0x60 - 0x40
    // = 220.
    unsigned leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
    unsigned offset = trail < 0x7F ? 0x40 : 0x41;
    unsigned pointer = (lead - leadOffset) * 188 + trail - offset;
    // Lead 0xF0 with trail 0x40 is pointer 47 * 188 = 8836 and maps to U+E000; 0xF9 0xFC is
    // pointer 10715 and maps to U+E757.
    if (pointer >= 8836 && pointer <= 10715) return 0xE000 - 8836 + pointer; // user-defined area
    // Pointer 60 is the pair 0x81 0x7C, which FullWidth() writes for '-'. fullwidth_to_ascii()
    // folds U+2212 back to '-', so a hyphen survives the round trip.
    if (pointer == 60)
        return 0x2212; // the minus sign, where CP932 answers the full-width hyphen-minus
    return Cp932Pair(lead, trail);
}

// One UTF-16 code unit in either byte order.
uint16_t Unit(const uint8_t *p, bool little)
{
    return little ? vq::ReadU16(p) : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

std::string DecodeUtf16(const uint8_t *bytes, size_t length, bool little)
{
    std::string out;
    size_t i = 0;
    while (i + 1 < length) {
        uint32_t unit = Unit(bytes + i, little);
        i += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
            uint32_t low = Unit(bytes + i, little);
            // Only a high unit followed by a low one is joined: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = U+1F600. Otherwise `i` stays on the second unit, which is then decoded by
            // itself.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
    }
    // An odd last byte cannot form a unit and becomes one replacement character.
    if (i < length) AppendUtf8(out, kReplacement);
    return out;
}

// Decodes UTF-8 into code points; malformed sequences become U+FFFD and
// clear `valid`.
std::vector<uint32_t> Utf8Points(const uint8_t *bytes, size_t length, bool &valid)
{
    std::vector<uint32_t> out;
    valid = true;
    size_t i = 0;
    while (i < length) {
        uint8_t b = bytes[i];
        // Counts the continuation bytes that the lead byte calls for. Stray continuation bytes,
        // 0xC0, 0xC1 and anything above 0xF4 cannot start a character and give -1.
        int extra = b < 0x80                   ? 0
                    : (b >= 0xC2 && b <= 0xDF) ? 1
                    : (b >= 0xE0 && b <= 0xEF) ? 2
                    : (b >= 0xF0 && b <= 0xF4) ? 3
                                               : -1;
        if (extra < 0) {
            out.push_back(kReplacement);
            valid = false;
            ++i;
            continue;
        }
        // The shift leaves the payload bits of the lead byte: mask 0x1F for one extra byte, 0x0F
        // for two, 0x07 for three.
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        size_t k = 1;
        for (; k <= static_cast<size_t>(extra); ++k) {
            if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80) break;
            uint8_t next = bytes[i + k];
            // Second-byte limits that rule out overlong forms and surrogates.
            if (k == 1 && ((b == 0xE0 && next < 0xA0) || (b == 0xED && next > 0x9F) ||
                           (b == 0xF0 && next < 0x90) || (b == 0xF4 && next > 0x8F)))
                break;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (k <= static_cast<size_t>(extra)) {
            out.push_back(kReplacement);
            valid = false;
        } else {
            out.push_back(cp);
        }
        // Here `k` is the number of bytes accepted, at least 1, so the loop always advances. The
        // byte that broke a sequence is read again as a new start: E3 81 41 gives one U+FFFD and
        // then "A".
        i += k;
    }
    return out;
}

std::string DecodeUtf8(const uint8_t *bytes, size_t length)
{
    bool valid = true;
    std::string out;
    for (uint32_t cp : Utf8Points(bytes, length, valid))
        AppendUtf8(out, cp);
    return out;
}

} // namespace

bool is_white_space(uint32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string utf8_lossy(std::string_view text)
{
    return DecodeUtf8(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

std::optional<std::vector<uint32_t>> utf8_code_points(std::string_view text)
{
    bool valid = true;
    std::vector<uint32_t> points =
        Utf8Points(reinterpret_cast<const uint8_t *>(text.data()), text.size(), valid);
    if (!valid) return std::nullopt;
    return points;
}

std::string decode_shift_jis(const uint8_t *bytes, size_t length)
{
    std::string out;
    size_t i = 0;
    while (i < length) {
        uint8_t b = bytes[i++];
        if (b <= 0x80) {
            AppendUtf8(out, b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            // Single-byte half-width katakana: 0xA1 to 0xDF map in order to U+FF61 to U+FF9F.
            AppendUtf8(out, 0xFF61 - 0xA1 + b);
        } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            if (i >= length) {
                AppendUtf8(out, kReplacement);
                break;
            }
            uint8_t trail = bytes[i];
            if (auto cp = DoubleByte(b, trail)) {
                AppendUtf8(out, *cp);
                ++i;
            } else {
                AppendUtf8(out, kReplacement);
                // An ASCII trail byte is not consumed: it starts the next character.
                if (trail >= 0x80) ++i;
            }
        } else {
            // Reached by 0xA0 and 0xFD to 0xFF, which are neither single characters nor lead
            // bytes.
            AppendUtf8(out, kReplacement);
        }
    }
    return out;
}

DecodedTitle decode_sjis_title(const uint8_t *bytes, size_t length)
{
    size_t n = 0;
    while (n < length && bytes[n] != 0)
        ++n;
    DecodedTitle out;
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        out.text = DecodeUtf8(bytes + 3, n - 3);
    else if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        out.text = DecodeUtf16(bytes + 2, n - 2, true);
    else if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        out.text = DecodeUtf16(bytes + 2, n - 2, false);
    else
        out.text = decode_shift_jis(bytes, n);
    out.folded = fullwidth_to_ascii(out.text);
    return out;
}

std::string fullwidth_to_ascii(std::string_view text)
{
    std::string out;
    size_t keep = 0; // length of `out` up to its last non-white-space character
    bool valid = true;
    for (uint32_t cp :
         Utf8Points(reinterpret_cast<const uint8_t *>(text.data()), text.size(), valid)) {
        // U+2212 lies outside the full-width block and needs its own case. The block itself is
        // ASCII shifted by 0xFEE0, so U+FF21 becomes 0x41, 'A'.
        if (cp == 0x3000)
            cp = ' ';
        else if (cp == 0xFF0D || cp == 0x2212)
            cp = '-';
        else if (cp >= 0xFF01 && cp <= 0xFF5E)
            cp -= 0xFEE0;
        AppendUtf8(out, cp);
        if (!is_white_space(cp)) keep = out.size();
    }
    // `keep` was taken after a whole character was appended, so the cut never splits a UTF-8
    // sequence. Text of white space alone becomes empty, while inner spaces stay.
    out.resize(keep);
    return out;
}

// [SECTION] Title building

namespace
{

std::optional<std::pair<uint8_t, uint8_t>> FullWidth(char c)
{
    switch (c) {
    case ' ':
        return std::make_pair(0x81, 0x40);
    case '#':
        return std::make_pair(0x81, 0x94);
    case '-':
        return std::make_pair(0x81, 0x7C);
    case '.':
        return std::make_pair(0x81, 0x44);
    case '/':
        return std::make_pair(0x81, 0x5E);
    case ':':
        return std::make_pair(0x81, 0x46);
    default:
        break;
    }
    // '0' (48) gives trail 0x4F and 'A' (65) gives 0x60. Lower case adds one more because trail
    // 0x7F is skipped, so 'a' (97) gives 0x81.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return std::make_pair(0x82, c + 31);
    if (c >= 'a' && c <= 'z') return std::make_pair(0x82, c + 32);
    return std::nullopt;
}

std::string TwoDigits(int v)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

} // namespace

TitleBytes encode_ascii_as_fullwidth_sjis(std::string_view text)
{
    TitleBytes out{};
    size_t pos = 0;
    for (char c : text) {
        // Each character takes two bytes, so stopping at 62 leaves the last two bytes zero, and
        // decode_sjis_title() finds an end even in a full title.
        if (pos >= 62) break;
        if (auto fw = FullWidth(c)) {
            out[pos++] = fw->first;
            out[pos++] = fw->second;
        }
    }
    return out;
}

TitleBytes format_sjis_title_bytes(int slot, int32_t seconds, int day,
                                   std::optional<std::string_view> location, bool clear)
{
    // Out-of-range values are brought into range so that each field keeps its width. Hours wrap at
    // 100, so 360000 seconds shows as 00:00:00.
    int32_t s = std::max<int32_t>(seconds, 0);
    int hours = (s / 3600) % 100;
    int minutes = (s / 60) % 60;
    int secs = s % 60;
    slot = slot <= 0 ? 1 : std::min(slot, 99);
    // Slot 3, 3725 seconds and day 2 give "VQ-03/01:02:05/DAY2 ". That is 20 characters, which
    // leaves 11 for the location before the encoder cuts it off.
    std::string text = "VQ-" + TwoDigits(slot) + "/" + TwoDigits(hours) + ":" + TwoDigits(minutes) +
                       ":" + TwoDigits(secs) + "/";
    if (clear) {
        text += "Clear Data";
    } else {
        text += "DAY" + std::to_string(std::clamp(day, 1, 9)) + " ";
        if (location && !location->empty()) text += *location;
    }
    return encode_ascii_as_fullwidth_sjis(text);
}

} // namespace editor::charset
