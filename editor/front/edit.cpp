// The edit subcommand: reads the options of one slot edit from the command
// line, hands them to the core's edit rules and writes the container back.
// Nothing is written unless every change succeeds.
#include "editor/core/disc.h"
#include "editor/core/edits.h"
#include "editor/front/commands.h"

namespace cli::edit
{

// Turns one command line into changes to one occupied slot and saves the container. setup binds
// each option to a field of EditArgs, so that record has to outlive the parsing; cmd_edit then
// works from the filled record. It settles the game data first, opens the container, finds the
// slot, applies the edit in memory and saves, and a failing step returns its error at once. The
// summary comes last, so it is printed only after a successful save.
Status cmd_edit(const EditArgs &a)
{
    // Game data is held until the command ends.
    editor::disc::GameDataRef data;
    if (a.disc) {
        // A disc named by the user must load, or the command ends here. The configured one in the
        // other branch may be missing, and the edit then goes on without game data.
        Result<editor::disc::GameDataRef> loaded = editor::disc::load_disc(*a.disc);
        if (!loaded) return loaded.error();
        data = *loaded;
    } else {
        data = editor::disc::load_configured_disc();
        // The note is printed only for the two options that add equipment; other edits without a
        // disc stay silent.
        if (!data && (!a.edit.add_items.empty() || a.edit.ultimate_loadout))
            out("Using verified USA equipment templates. Use --disc for exact HP growth "
                "calculations.\n");
    }
    if (data) out("Game data: " + data->source_path.string() + "\n");

    Result<MemoryCardContainer> c = open_container(*a.path);
    if (!c) return c.error();
    Result<size_t> index = resolve_slot_index(*c, a.slot);
    if (!index) return index.error();
    // A reference into the container, so the edit changes what save() writes. The dereference
    // holds because resolve_slot_index returns only occupied slots.
    editor::VqSaveSlot &slot = *c->slots[*index];
    // The arguments are const, so the edit is copied before the clear-data choice is filled in.
    editor::edits::Edit edit = a.edit;
    // When the option is absent the field keeps its value from the arguments, so "not given" stays
    // distinct from "false".
    if (a.clear_data) edit.clear_data = *a.clear_data == "true";
    // The printing function is handed to the core, so its messages can appear before the save has
    // succeeded.
    if (Status s = editor::edits::apply(edit, slot, out); !s) return s;
    slot.to_bytes();
    // Copied before saving, so the summary shows the slot as it was edited, whatever save() does
    // to the container.
    const editor::VqSaveSlot report = slot;
    if (Status s = c->save(); !s) return s;
    // The index is 0-based, so 1 is added to match what the user typed.
    out("Successfully updated Slot " + std::to_string(*index + 1) + " in " + c->path.string() +
        ":\n");
    inspect::print_slot_summary(report, false);
    return editor::Ok{};
}

CLI::App *setup(CLI::App &app, EditArgs &a)
{
    CLI::App *sub = app.add_subcommand("edit", "Edit a save slot from the command line and "
                                               "automatically recalculate CRC-16 + battle state");
    // Kept as raw text: this file does not split or check the "bag:1:20" form.
    add_texts(sub, "--stack-quantity", a.edit.stack_quantities,
              "Set stack copies: bag:1:20, storage:1:20 or vault:1:20 (slot numbers start at 1)")
        ->type_name("<STACK_QUANTITY>");
    add_path(sub, "PATH", a.path,
             "Path to `bu00` directory, raw slot file, or `.srm`/`.mcr`/`.mcd`/`.gme`/`.mcs` file")
        ->required();
    // The wide range is deliberate in effect: 0 or 16 passes the parser and reaches
    // resolve_slot_index, which answers with its own slot message.
    add_unsigned(
        sub, "-s,--slot", a.slot, 0, UINT64_MAX,
        "1-based slot number to edit (1..=15, where 1 = Slot A). Defaults to the first active slot")
        ->type_name("<SLOT>");
    // The parser refuses only what does not fit a byte: 120 passes and 256 is an error. The
    // narrowing described in the help is not done here, and the HP and BP options work the same
    // way.
    add_unsigned(sub, "--level", a.edit.level, 0, 255,
                 "Set Ezu's display level (1..=99; 0 is stored as 1, 100..=255 as 99)")
        ->type_name("<LEVEL>");
    add_unsigned(sub, "--hp", a.edit.hp, 0, 65535,
                 "Set current HP (1..=999; 0 is stored as 1, 1000..=65535 as 999)")
        ->type_name("<HP>");
    add_unsigned(sub, "--max-hp", a.edit.max_hp, 0, 65535,
                 "Set maximum HP (1..=999; 0 is stored as 1, 1000..=65535 as 999). The game sets "
                 "it from the HP stat, so the stat is "
                 "raised to match "
                 "(exactly with a disc). The top is 869, or 999 with HP Max Up armor equipped")
        ->type_name("<MAX_HP>");
    add_unsigned(sub, "--exp", a.edit.exp, 0, UINT32_MAX, "Set total EXP")->type_name("<EXP>");
    add_unsigned(sub, "--bp", a.edit.bp, 0, UINT32_MAX,
                 "Set Bonus Points (BP, 0..=99999; more is stored as 99999)")
        ->type_name("<BP>");
    // Unlike the level, a capacity outside 10..46 is refused while parsing instead of being
    // adjusted.
    add_unsigned(sub, "--slots", a.edit.slots, 10, 46,
                 "Set Ezu's base bag capacity (10..=46; armor can add up to 4 slots)")
        ->type_name("<SLOTS>");
    add_path(sub, "--disc", a.disc,
             "Vantor Qel (USA) disc image (`.cue`, `.bin` or `.iso`) to read item records and the "
             "bag table from. "
             "Defaults to the disc in the game's `vantor-qel.toml`")
        ->type_name("<DISC>");
    // The limits are those of a signed 16-bit number, so a day of 7 gets past the parser although
    // the help names 1..6.
    add_signed(sub, "--day", a.edit.day, -32768, 32767, "Set story day (1..=6)")
        ->type_name("<DAY>");
    add_signed(sub, "--map", a.edit.map, -32768, 32767, "Set current room/map ID (1..=437)")
        ->type_name("<MAP>");
    add_unsigned(sub, "--ex-round", a.edit.ex_round, 0, 255,
                 "Set EX Game playthrough round count (0 = 1st Playthrough, 1 = 2nd Round, etc.)")
        ->type_name("<EX_ROUND>");
    // This check is added to the UTF-8 one from add_text. It makes the plain comparison with
    // "true" in cmd_edit enough, since a word such as "yes" never gets that far.
    add_text(sub, "--clear-data", a.clear_data, "Mark or unmark as Clear Data / EX Game save")
        ->check(CLI::IsMember({"true", "false"}))
        ->type_name("<CLEAR_DATA>");
    add_text(sub, "--ezu-name", a.edit.ezu_name, "Set Ezu's name (max 12 chars)")
        ->type_name("<EZU_NAME>");
    // The pools are addressed by position: 0 is 9mm, 1 is rockets and 2 is DNA, so the order here
    // must match the core's.
    add_unsigned(sub, "--ammo-9mm", a.edit.ammo[0], 0, 65535,
                 "Set 9mm / standard bullets pool count")
        ->type_name("<AMMO_9MM>");
    add_unsigned(sub, "--ammo-rocket", a.edit.ammo[1], 0, 65535, "Set rockets pool count")
        ->type_name("<AMMO_ROCKET>");
    add_unsigned(sub, "--ammo-dna", a.edit.ammo[2], 0, 65535, "Set DNA / Saeki bullets pool count")
        ->type_name("<AMMO_DNA>");
    // Taken as text because the number options read decimal only and would refuse "0x36".
    add_texts(sub, "--add-item", a.edit.add_items,
              "Add an item by hex (`0x36`) or decimal (`54`) ID to the first free inventory slot "
              "(auto-creates "
              "equipment record for weapons/armor)")
        ->type_name("<ADD_ITEM>");
    // The switches from here on are plain booleans, so their order on the command line is lost;
    // the core decides in which order they take effect.
    add_flag(
        sub, "--repair-equipment-types", a.edit.repair_equipment_types,
        "Repair equipment icons/model classes from older editor versions, preserving upgrades");
    add_flag(sub, "--sort-bag", a.edit.sort_bag,
             "Sort Ezu's bag (weapons, armor, ammo, medicine, other, key items; the equipped gun "
             "and armor stay "
             "equipped)");
    add_flag(sub, "--sort-diraz", a.edit.sort_storage,
             "Sort Diraz's item shelf and equipment vault");
    add_flag(sub, "--max-ezu", a.edit.max_ezu,
             "Cheat: Max Ezu stats (Lv 99, top HP: 869, or 999 with HP Max Up armor; 99,999 BP, 46 "
             "item slots, "
             "max stat growth)");
    add_flag(sub, "--unlock-all-vq", a.edit.unlock_all_spells,
             "Cheat: Unlock all playable Vantor Energy spells");
    add_flag(sub, "--max-ammo", a.edit.max_ammo,
             "Cheat: Max all ammo pools (999) and refill all weapons");
    add_flag(sub, "--max-gear", a.edit.max_gear,
             "Cheat: Upgrade all active weapons and armor (+999 bonus stats, 10 mod slots, Diraz "
             "engraving)");
    add_flag(sub, "--ultimate-loadout", a.edit.ultimate_loadout,
             "Cheat: Add and equip an ultimate P90 + Cm Suit 2 (old gear stays in the bag), plus "
             "Super Tool Kit + "
             "Full Recover. The suit's HP Max Up lets --max-ezu reach 999 HP");
    return sub;
}

} // namespace cli::edit
