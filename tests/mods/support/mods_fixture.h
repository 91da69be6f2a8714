// The built-in mods on the real host: the host starts once per process with
// the built-in table in a fresh folder (also VQ_CONFIG_HOME); each test
// begins a new game with a bag of 20 slots over the inventory tests' item
// pack (every item a plain, stackable item unless listed there).
#pragma once

#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

#include "support/modsave_support.h"

class ModsTest : public ::testing::Test
{
  public:
    static const SaveDir &dir();
    static std::string dir_path(const char *name) { return dir().path(name); }
    /// The file of the card "bu00:NAME".
    static std::string card_path(const char *name);
    /// The companion file a card on disk links to; empty when it links none.
    static std::string companion_path(const std::string &card);

  protected:
    void SetUp() override;
    void TearDown() override;

    static int bag(int slot);
    static void set_bag(int slot, int code);
    static int storage(int slot);
    static void set_storage(int slot, int code);
    /// Begins a new game as the title does (hook 39), the runtime state
    /// holding a running game (maximum HP set, nothing equipped).
    static void new_game();
    /// The row at "page/label" of the mods panel, or NULL.
    static struct VqSettingsRow *row(const char *key);
    static std::string row_text(const char *key);
    /// The mod host log so far.
    static std::string log();
};
