/*
 * Plays the tour by turning each control line into a screen name and a button. PlayUntil reads the
 * run's current line, asks AnswerOf what is showing and presses that button until the caller's
 * condition holds. The Tour object carries the log, the press count and the name-entry state from
 * one call to the next.
 */
#include "show_tour.h"

namespace vqtest
{

namespace
{

using nlohmann::json;

constexpr uint32_t kConfirm = 0x4000, kCancel = 0x2000, kStart = 0x8; // console pad
constexpr int kModeCommand = 1;
constexpr int kNameGrid = 17, kPortList = 36; // menu descriptor ids

int Selection(const json &l)
{
    return l["menu"].is_null() ? -1 : l["menu"]["selection"].get<int>();
}

// What the player has in front of them, as a name that changes when the
// screen does ("" for nothing to answer), and the button that answers it.
struct Answer {
    std::string name;
    uint32_t button = 0;
};

Answer AnswerOf(const json &l, bool name_finishing)
{
    // A focused menu wins over dialogue, and dialogue over the command mode and the gauge, so one
    // button is chosen even when several are up.
    if (!l["menu"].is_null()) {
        const int s = Selection(l);
        const std::string name = "menu " + std::to_string(s) + " at " + l["menu"]["cursor"].dump();
        // The grid takes Start first; PlayUntil then sets name_finishing, so later looks at the
        // grid answer Confirm.
        if (s == kNameGrid) return {name, name_finishing ? kConfirm : kStart};
        if (s == kPortList) return {name, kCancel};
        if (InBattle(l) && BattleMode(l) == kModeCommand) return {"command menu", kConfirm};
        return {name, kConfirm};
    }
    if (const std::string pages = DialoguePages(l); !pages.empty())
        return {"dialogue page" + pages, kConfirm};
    if (InBattle(l) && BattleMode(l) == kModeCommand) return {"command menu", kConfirm};
    if (GaugeFull(l)) return {"full gauge", kConfirm};
    return {};
}

} // namespace

std::string DialoguePages(const json &l)
{
    std::string pages;
    // Boxes in state 0 are skipped: open boxes on pages 0 and 2 give " 0 2".
    for (const json &box : l["dialogue"])
        if (box["state"] != 0) pages += " " + box["page"].dump();
    return pages;
}

bool PlayUntil(FixtureRun &run, const std::function<bool(const json &)> &done, int wait, Tour *tour)
{
    std::string shown;
    for (int step = 0; step < 6000 && run.Live(); ++step) {
        const json &l = run.Line();
        if (done(l)) return true;
        const Answer a = AnswerOf(l, tour->name_finishing);
        if (a.name.empty()) {
            // Forgetting the name lets the same screen count as new, with its own wait, when it
            // returns after a gap.
            shown.clear();
            if (!run.Step()) return false;
            continue;
        }
        // The wait is spent once per name; a screen that stays up is pressed again at once.
        if (a.name != shown) {
            tour->seen += a.name + "\n";
            shown = a.name;
            if (wait != 0 && !run.Idle(wait)) return false;
        }
        if (a.button == kStart) tour->name_finishing = true;
        if (!run.Press(a.button)) return false;
        ++tour->answered;
    }
    return false;
}

std::string Stopped(const json &l, const Tour &tour)
{
    return "the tour stopped: menu " + l["menu"].dump() + ", mod screen " + l["mod_screen"].dump() +
           ", combat " + l["combat"].dump() + ", rewards " + l["battle_rewards"].dump() +
           ", dialogue " + l["dialogue"].dump() + "; screens seen:\n" + tour.seen;
}

} // namespace vqtest
