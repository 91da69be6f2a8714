// The game's own calls, in the call-file format. The folder copy vq1.txt is
// stamped with the hash of exactly these bytes.
#include "mods/builtin/phone/phone.h"

const char g_vq_calls_vq1_txt[] =
    R"CALLS(# The game's phone calls. Each call starts with [pack/name]; settings
# follow as "setting = value", then the lines: "them:" for the caller,
# "ezu:" for Ezu. {name} is the player's name.

[vq1/dispatch_checkin]
caller = Dispatch
tone = serious
weight = 3
them: Dispatch here.
them: You're still on the grid, {name}. Good.
them: The night shift wants a report at every line.
ezu: Status: alive. Tired. Out of coffee.
them: Noted. We can fix one of those.

[vq1/dispatch_first]
caller = Dispatch
tone = serious
priority = 20
once = yes
day = 1
them: This is the relay desk.
them: If you can hear this, the lines still work.
them: Save your progress at every phone you pass.
them: We can't send anyone in after you.
ezu: Understood. How many phones are left out there?
them: Fewer every night.
them: Use them while they ring.

[vq1/dispatch_weather]
caller = Dispatch
tone = serious
them: Storm front moving in from the east.
them: Expect the lights to flicker.
ezu: They already flicker.
them: Then expect them to go out.
them: Keep a torch handy.

[vq1/dispatch_supplies]
caller = Dispatch
tone = serious
day = 2-4
them: Supply drop went astray.
them: If you see crates with blue tape, they're ours.
ezu: And if something else already opened them?
them: Then take what is left.
them: Don't ask what opened them.

[vq1/dispatch_night]
caller = Dispatch
tone = serious
day = 5-6
weight = 2
them: It's getting late, {name}.
them: Most of the desk went home hours ago.
them: I'm staying on until you're through.
them: Someone should.
ezu: Thanks. I mean it.

[vq1/marlo_pizza]
caller = Marlo
tone = funny
weight = 2
them: Hi, is this the pizza place?
them: The large with extra everything?
ezu: This is a public phone in a very dangerous building.
them: So that's a no on the garlic bread?
ezu: That is a no on the garlic bread.

[vq1/marlo_pizza2]
caller = Marlo
tone = funny
after = vq1/marlo_pizza
once = yes
them: Okay, I checked the menu.
them: It says you DO deliver to dangerous buildings.
ezu: Which menu?
them: The one taped to this phone.
them: It has your number circled.
ezu: Someone is having a lot of fun with me.

[vq1/aunt_pell]
caller = Aunt Pell
tone = funny
them: Sweetheart! You never call.
them: I have to call a phone box to reach you now?
ezu: How did you even get this number?
them: A mother's sister has her ways.
them: Are you eating properly?
ezu: Define properly.
them: I'll take that as a no.
them: Vegetables, {name}.
them: Vegetables.

[vq1/aunt_pell_recipe]
caller = Aunt Pell
tone = funny
after = vq1/aunt_pell
weight = 2
them: I found the soup recipe. Do you have a pen?
ezu: I'm holding a gun and a flashlight.
them: So you have a free hand for the pen.
them: Three carrots, one onion...
ezu: I'll call you back. Probably.

[vq1/wrong_number]
caller = Unknown
tone = funny
weight = 2
them: Hello? Is Gorrin there?
ezu: No Gorrin here.
them: Could you check?
ezu: I am the only one here. I hope.

[vq1/survey]
caller = Survey Desk
tone = funny
them: Good evening!
them: How do you rate your local power grid?
them: One to ten, ten being best.
ezu: Minus four.
them: I'll put that down as a 1.
them: Thank you for your time!

[vq1/radio_quiz]
caller = Radio Nine
tone = funny
once = yes
them: You're live on Radio Nine!
them: Name the capital of nowhere for a free toaster!
ezu: I don't have a kitchen. Or a house, at the moment.
them: That's... not an answer.
them: We'll send the toaster anyway!

[vq1/old_friend]
caller = Tavi
tone = serious
day = 3-6
once = yes
them: {name}? It's Tavi.
them: I saw your name on the relay board.
ezu: Tavi! I thought you left town before the blackout.
them: I tried. The bridge was closed.
them: I'm safe, holed up in the school.
ezu: Stay there. Lock the doors.
ezu: I'll find you when this is over.

[vq1/old_friend_again]
caller = Tavi
tone = serious
after = vq1/old_friend
them: Still here. Still safe.
them: The vending machine gave up its last crisps today.
ezu: Ration them.
them: Too late. I'll be fine. You stay careful, okay?

[vq1/doctor]
caller = Dr. Sorenne
tone = serious
story = 0x80-0x400
them: This is Dr. Sorenne at the clinic.
them: Are you hurt?
ezu: Scratches. Nothing that slows me down.
them: Scratches out there can turn.
them: Use your medicine before it gets worse.

[vq1/night_caller]
caller = ???
tone = serious
day = 4-6
weight = 1
them: ...
ezu: Hello? Who is this?
them: Don't go down to the lower levels alone.
ezu: Wait, who...
them: ...
)CALLS";

const size_t g_vq_calls_vq1_txt_size = sizeof g_vq_calls_vq1_txt - 1;
