// A card folder of one save with empty lists and records, opened in the
// editor's window on one tab.
#pragma once

#include <algorithm>
#include <filesystem>

#include "editor_fixtures.h"
#include "gui_driver.h"
#include "temp_dir.h"

namespace guitest
{

struct TabFixture {
    vqtest::TempDir dir{"vq-gui"};
    EnvGuard env;
    GuiDriver gui;
    explicit TabFixture(gui::EditorTab tab)
    {
        env.Set("VQ_CONFIG_HOME", dir.file("settings"));
        editor_test::CopyOfToolOutput("save_fixture.py", "folder", dir.file("bu00"), "--slots A");
        gui.Start(std::filesystem::path(dir.file("bu00")));
        gui.app().active_tab = tab;
        gui.Frames(2);
    }
    editor::VqSaveSlot &slot() { return *gui.app().container->slots[gui.app().selected_slot]; }
    // A tail whose stack record the core cannot read, so it refuses every
    // change of a list position.
    void UnreadableStacks()
    {
        const std::vector<uint8_t> save = editor_test::BuildModSave(
            dir.path(), R"({"container": true, "records": [{"name": "vq_stacks.counts",
                            "version": 2, "size": 204, "fill": 0}]})");
        std::copy(save.begin() + 7312, save.end(), slot().raw_bytes.begin() + 7312);
    }
};

} // namespace guitest
