// Shared helpers of the save-data tests: a fresh folder per test (also the
// working folder), the fixture set of tools/modsave_fixtures, a test mod
// whose init the test chooses, the card folder mapping and an independent
// check of what a crash would leave on disk.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct SaveDir {
    std::string dir; // ends with '/'
    SaveDir();
    std::string path(const std::string &name) const { return dir + name; }
};

Bytes read_file(const std::string &path);
void write_file(const std::string &path, const Bytes &bytes);
bool file_exists(const std::string &path);

/// Runs the fixture builder into dir/fixtures/ once; returns that folder.
std::string fixtures(const SaveDir &d);

/// Bitwise CRC-32 (zlib's), written apart from the code under test.
uint32_t ref_crc32(const uint8_t *p, size_t n);
uint32_t ref_fnv(const char *s);

/// Binds the save code to the host and starts it with one running mod "test"
/// whose init runs body.
void start_with_test_mod(const SaveDir &d, std::function<void()> body);
/// Maps "bu00:NAME" to dir/cards/NAME.
void map_cards(const SaveDir &d);
/// Saves the game to the card name through the game's card save: 0 or -1.
int save_game(const char *card_name);
/// Reads a card save into the card buffer and loads it as the card manager
/// does: 0 loaded, -1 refused or unreadable.
int load_game(const char *card_name);

/// What a card file on disk links to, read independently of the host: the
/// linked companion generation when the card links a companion that is on
/// disk with the linked length and CRC-32; 0 when the card has no link; -1
/// when the card is missing or its link names a missing or different file.
long disk_state(const std::string &card_path);
/// The bytes of the VQMC record with id in an 880-byte tail, read
/// independently; empty when absent.
Bytes tail_record(const uint8_t *tail, uint32_t id);
/// The mod host log written so far.
std::string mods_log(const SaveDir &d);
