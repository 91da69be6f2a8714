// The save's two text encodings: the game's one-byte letter codes of the
// name fields and the Shift-JIS title in full-width characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor::charset
{

using TitleBytes = std::array<uint8_t, 64>;

/// Unicode White_Space.
bool is_white_space(uint32_t cp);
/// The code points of UTF-8 text, or none when it is not valid UTF-8.
std::optional<std::vector<uint32_t>> utf8_code_points(std::string_view text);
/// The text with invalid UTF-8 sequences replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

/// Decodes a letter-code field: 0xFF ends it, codes without a character vanish.
std::string vq_decode(const uint8_t *field, size_t length);

/// Fills a field with the codes of at most min(length - 1, max) characters
/// (characters outside the table dropped), 0xFF after them and as fill.
void vq_encode_fixed(std::string_view text, uint8_t *field, size_t length, size_t max);

struct DecodedTitle {
    std::string text;   // as decoded (UTF-8)
    std::string folded; // full-width forms folded to ASCII, trailing space removed
};

/// Decodes the title bytes up to the first zero within `length` bytes.
DecodedTitle decode_sjis_title(const uint8_t *bytes, size_t length);

/// Shift_JIS (as web browsers decode it) to UTF-8; bad sequences become U+FFFD.
std::string decode_shift_jis(const uint8_t *bytes, size_t length);

/// Folds full-width ASCII forms and ideographic space to ASCII, then trims
/// trailing white space.
std::string fullwidth_to_ascii(std::string_view text);

/// The 64 title bytes the game writes for a save.
TitleBytes format_sjis_title_bytes(int slot, int32_t seconds, int day,
                                   std::optional<std::string_view> location, bool clear);

/// Encodes ASCII as full-width Shift-JIS, at most 31 characters, rest zero.
TitleBytes encode_ascii_as_fullwidth_sjis(std::string_view text);

} // namespace editor::charset
