// The game's own calls, in the call-file format: 54 calls of the pack vq1,
// placed by story day, story value, the phone's room and the calls heard
// before. The folder copy vq1.txt is stamped with the hash of exactly these
// bytes.
#include "mods/builtin/phone/phone.h"

// The raw string keeps every byte as typed, so the text starts right at the first "#" and ends
// with the newline before the closing delimiter; the "#" lines are part of the data and of the
// stamped hash too. Calls refer to each other by key: renaming vq1/brant_harcourt means changing
// the "after" of vq1/dorran_sewer, and saves know heard calls by an id taken from the key. On day
// 1 the first has priority 40, the second 30 and waits for it. Thirteen calls here are "once",
// against the 16 once slots in VqPhoneHeard. Story 0x258-0x2D2 is 600 to 722.
const char g_vq_calls_vq1_txt[] =
    R"CALLS(# The game's phone calls. After you save at a phone, Ezu can stay on the
# line and someone calls her.
#
# Each call starts with [pack/name]; settings follow as "setting = value":
#   caller    the name shown in front of the caller's lines
#   tone      serious or funny
#   day       the story day: 1 to 6, a range like 2-5, or any
#   story     a story value or a range like 0x80-0xE8, or any
#   rooms     the rooms of the phones it may ring at, or any
#   weight    how often it comes up against the others: 1 to 1000
#   priority  0 to 1000; a fitting call above 0 not heard yet plays first
#   once      yes: a save hears it only once
#   after     the key of a call that must be heard first
#   needs     conditions a mod offers, such as wexler.supplies
# Then the lines: "them:" for the caller, "ezu:" for Ezu. {name} is the
# player's name. Letters, digits, spaces and . , : ! ? ' - + * % / only.

# ---- Day 1: Harcourt Hall and the sewers ----

[vq1/brant_harcourt]
caller = Brant
tone = serious
day = 1
priority = 40
once = yes
them: {name}, it's Brant. Where are you?
ezu: Still inside Harcourt Hall, Chief.
them: Half the audience came out of there burning.
them: The other half never came out at all.
ezu: It was the actress on the stage.
ezu: She looked at them, and they caught fire.
them: Then don't let her look at you.
them: Stay put. I'm sending everyone I have.
ezu: She won't wait for them. Neither will I.

[vq1/dorran_sewer]
caller = Dorran
tone = serious
day = 1
after = vq1/brant_harcourt
priority = 30
once = yes
them: Dorran here. The Chief told me you're inside.
them: Patrol saw something go down a drain grate.
them: Big, fast, and it left the lid bent.
ezu: So it's gone to the sewers.
them: Those tunnels run under half the city.
them: Nobody has mapped them in thirty years.
ezu: Then I'll be the first.
them: Take a light. And watch the water.
them: Things live down there that never see the sun.

[vq1/city_works]
caller = City Works
tone = serious
day = 1-2
them: City Works, night crew. Is this the officer?
them: Somebody opened the flood gate under Harcourt.
them: Wasn't us. The lock was torn clean off.
ezu: Can you close it again?
them: Not from up here. The wheel's down below.
them: If the water rises, get to a ladder.
them: Don't wait to see what swims up with it.

[vq1/box_office]
caller = Box Office
tone = funny
day = 1-2
them: Good evening, Harcourt Hall box office!
them: Tonight's show has been cancelled.
them: Due to an unscheduled fire.
ezu: I noticed. I was there.
them: Wonderful! Did you enjoy the first act?
ezu: The first act set the orchestra alight.
them: Critics are calling it unforgettable.
them: Refunds are available at the front desk.
ezu: The front desk is on fire.
them: Then refunds are available later.

[vq1/pest_control]
caller = Pest Control
tone = funny
day = 1-2
them: Hello, this is City Pest Control.
them: We've had a report of rats at Harcourt Hall.
ezu: There are rats. Lots of them.
them: Also a report of an alligator.
them: We assume that one is a prank.
ezu: It is not a prank.
them: Oh. We don't really do alligators.
them: Have you tried a very large mousetrap?
ezu: I'll handle the alligator myself.
them: Great. We'll send you an invoice.

[vq1/dry_cleaner]
caller = Cleaners
tone = funny
day = 1-3
weight = 2
them: Pressed Right, returning your call.
them: About your evening dress.
ezu: I didn't call you.
them: It was left on our counter. Scorched.
them: There is sewer water on the hem.
them: And what we hope is ketchup.
ezu: It isn't ketchup.
them: Then it will cost extra.

[vq1/aunt_pell]
caller = Aunt Pell
tone = funny
day = 1-2
them: Sweetheart! How was the opera?
ezu: The lead actress burned the audience.
them: Oh, the critics always say that.
them: And the young man who took you?
ezu: He ran. Very fast, to be fair.
them: Well, a man who can run has a future.
them: Are you eating properly?
ezu: Define properly.
them: I'll take that as a no.
them: Eat your greens, {name}. All of them.

[vq1/ace_cabs]
caller = Ace Cabs
tone = funny
day = 1-2
them: Ace Cabs! Your car is waiting at Harcourt Hall.
ezu: I didn't book a cab.
them: Somebody did. Ten o'clock, one passenger.
them: The driver says the building is on fire.
ezu: It is.
them: He'd like to know if you're still coming.
them: The meter's running, you understand.
ezu: Tell him to drive. Far, and fast.

# ---- Day 2: the press, the Museum, the park and the zoo ----

[vq1/brant_press]
caller = Brant
tone = serious
day = 2
priority = 40
once = yes
them: Brant. The press has the front steps.
them: Cameras, microphones, the lot.
them: They want a name for what happened last night.
ezu: Tell them it was a gas leak.
them: A gas leak does not climb walls, {name}.
ezu: Then tell them nothing yet.
them: I can stall them a day. Not much longer.
them: Find me something I can say out loud.
ezu: I'll find you something. Maybe not that.

[vq1/channel_six]
caller = Channel Six
tone = funny
day = 2-3
them: Hi! Channel Six News, the Eyewitness Desk!
them: We hear you saw the thing at Harcourt Hall.
ezu: I'm not giving interviews.
them: Totally fine. Could you just describe it?
them: Maybe do the face it made? For the camera?
ezu: This is a phone.
them: Then do the noise it made.
ezu: Goodbye.
them: Great energy! We'll use that.
them: Six o'clock news. Tell your friends.

[vq1/vosch_museum]
caller = Vosch
tone = serious
day = 2-3
rooms = 195
priority = 35
once = yes
them: Is this the officer from the opera?
them: My name is Vosch. I work upstairs.
ezu: The Museum. You picked a strange hour.
them: I picked the only phone still working.
them: What you fought has been here before.
them: There are records in my office. Old ones.
ezu: I'll come up. Don't open the door to anyone else.
them: I haven't opened it since noon.
them: Knock three times. Then say who you are.

[vq1/park_warden]
caller = Park Warden
tone = serious
day = 2
them: Eastern Park, warden's hut. Can you hear me?
them: The hedges grew over the paths last night.
them: All of them. Four feet in one night.
ezu: Did anyone go in?
them: Two joggers. We found their shoes.
ezu: Close the gates. Keep people out.
them: The gates are in the hedge now too.
ezu: Then stay in the hut. I'll cut my way in.
them: Bring shears. Big ones.

[vq1/zoo_office]
caller = Zoo Office
tone = funny
day = 2
them: Hello, Zoo Office. A quick request.
them: Please don't shoot the monkeys.
ezu: The monkeys are trying to kill me.
them: Yes, they have been difficult today.
them: Could you shoot them less, perhaps?
ezu: I'll ask them to go first.
them: Thank you. Also, the bear is loose.
them: Please don't shoot him either.
them: He's very old and very, very large.
ezu: I'll keep that in mind.

[vq1/saeki_day2]
caller = Saeki
tone = serious
day = 2
them: Saeki here. You still breathing?
ezu: Last time I checked.
them: Good. I read your report from last night.
them: Then I read it again. Then I went for a walk.
ezu: It's all true.
them: I know. That's why I went for the walk.
them: Call in when you move. Every time.
ezu: Yes, Mom.
them: Don't push it.

# ---- Day 3: the station and what happened to Skarva ----

[vq1/brant_station]
caller = Brant
tone = serious
day = 3
priority = 40
once = yes
them: {name}. Listen and don't argue.
them: Stay away from the station today.
ezu: What happened?
them: Half the night shift went home sick.
them: The other half won't come out of the cells.
them: And I can't tell which half is worse.
ezu: I'm on my way.
them: I said don't argue.
ezu: I'm not arguing. I'm coming.

[vq1/dorran_skarva]
caller = Dorran
tone = serious
day = 3-4
after = vq1/brant_station
once = yes
priority = 20
them: Dorran. Got a minute?
them: I keep thinking about Skarva.
them: Six years at the desk across from mine.
them: Brought doughnuts every single Friday.
ezu: What happened wasn't Skarva's doing.
them: I know. I saw the eyes at the end.
them: It wasn't anyone I knew by then.
ezu: Get some sleep, Dorran.
them: Sure. Right after I stop seeing it.

[vq1/vosch_samples]
caller = Vosch
tone = serious
day = 3
after = vq1/vosch_museum
them: Vosch again. I looked at the samples.
them: The cells don't die. They change.
them: Anything the blood touches changes too.
ezu: How long does it take?
them: In a rat, an hour. In a man, I don't know.
them: Keep your cuts covered.
them: And take whatever medicine you can carry.
ezu: I always do.
them: Then carry more.

[vq1/exterminator]
caller = Bug Off
tone = funny
day = 3-4
them: Bug Off Exterminators. About the spiders?
ezu: Giant spiders.
them: How giant? Like, bigger than a cat?
ezu: Bigger than a car.
them: Ah. We do charge by the leg.
ezu: They each have eight.
them: Then I'll need to speak to my manager.
them: He is also, as it happens, afraid of spiders.

[vq1/saeki_station]
caller = Saeki
tone = serious
day = 3
them: It's Saeki. I'm at the station's back door.
them: There's slime on the stairs. A lot of slime.
ezu: Don't go in alone.
them: You're one to talk.
them: I'll wait ten minutes. Then I'm going in.
ezu: Make it fifteen. I'm close.
them: Fifteen. Then I'm going in.

[vq1/saeki_spare]
caller = Saeki
tone = serious
day = 3-6
after = vq1/saeki_day2
them: Saeki. I dropped my spare piece somewhere.
them: Lost it in all that running about.
ezu: Your gun? Out here?
them: If you find it, keep it. It's yours now.
them: It pulls a little to the left.
them: Aim right of what you want to hit.
ezu: I'll bring it back to you in one piece.

# ---- Day 4: the hospital and the roof ----

[vq1/nurse_ward]
caller = Nurse
tone = serious
day = 4
priority = 35
once = yes
them: Police? This is the hospital. Please!
them: Ward three went quiet an hour ago.
them: We hear scratching in the vents.
ezu: Lock the doors and stay at your station.
them: The doors don't lock from this side.
ezu: Then push the beds against them. I'm coming.
them: Please hurry. The lights keep going out.

[vq1/brant_rooftop]
caller = Brant
tone = serious
day = 4
after = vq1/nurse_ward
them: Brant. I saw the jet from my window.
them: What in the world was that up there?
ezu: A way out for someone. It didn't work.
them: The Navy's asking questions now.
them: Questions I can't answer.
ezu: Then don't. Let me get you answers first.
them: Quickly, {name}. My office is filling up.

[vq1/neighbour_bats]
caller = Mrs. Okonde
tone = funny
day = 4
them: Is this the police? My name is Mrs. Okonde.
them: I would like to report bats in my attic.
ezu: Big ones?
them: They are wearing my late husband's hats.
ezu: I'm sorry?
them: Well, two of them are. The big ones.
ezu: I'll send someone round.
them: Tell them to bring back the brown fedora.

[vq1/saeki_backpack]
caller = Saeki
tone = funny
day = 4-5
them: Saeki. I packed you a bag.
them: Ammo, bandages, three sandwiches.
ezu: You didn't have to.
them: The ammo and the sandwiches are in one pocket.
them: So check before you bite anything.
ezu: Noted.
them: The egg one is the grenade. I'm joking.
them: Mostly joking. Check the egg one.

[vq1/lost_cat]
caller = Nell
tone = funny
day = 4-5
them: Hello? Are you the police lady?
them: I lost my cat. Her name is Biscuit.
ezu: What does she look like?
them: Orange. Stripy. About this big.
ezu: I can't see how big on the phone.
them: Bigger than yesterday. She keeps growing.
ezu: If I see Biscuit, I'll stay very polite.

[vq1/mole_complaint]
caller = Golf Club
tone = funny
day = 4-5
them: Hi, is this the city? The golf club here.
them: Something's digging up the ninth hole.
ezu: Moles, probably.
them: Its hole just swallowed a golf cart.
ezu: Big moles, then.
them: It also took Mr. Farrow's putter.
them: He's more upset about the putter.
ezu: Tell him I'll look for it.
them: He says it's a very good putter.

# ---- Day 5: the warehouse, Lowertown, the subway and Disc 2 ----

[vq1/jax_warehouse]
caller = Jax
tone = serious
day = 5
them: Jax here, with the team by the warehouse.
them: The loading doors are open. All of them.
them: Something moved the crates from the inside.
ezu: Wait for me before you go in.
them: The Chief said the same. We're waiting.
them: Just don't take too long, okay?
them: It's very quiet in there. Too quiet.
ezu: Quiet is good. Quiet means nothing's awake.
them: Or it means something's listening.

[vq1/ennis_lowertown]
caller = Ennis
tone = serious
day = 5
them: Ennis. We're clearing Lowertown now.
them: Door to door. Most people are going quietly.
ezu: And the ones who aren't?
them: They say there are things in the sewer again.
them: Big things, with scales.
ezu: They're right. Get them out.
them: Already on it. Watch yourself down there.
them: And if you see a green door, don't open it.
ezu: What's behind the green door?
them: No idea. That's why.

[vq1/transit_desk]
caller = Transit Desk
tone = funny
day = 5
them: City Transit. Service is suspended tonight.
them: Due to, it says here, lizards.
ezu: Big ones.
them: It doesn't say big. It says lizards.
them: With three exclamation marks.
ezu: That sounds about right.
them: Replacement buses are also suspended.
them: The lizards ate one.
ezu: Then I'll walk.
them: Walking is suspended too. Lizards.

[vq1/vosch_fossils]
caller = Vosch
tone = serious
story = 0x258-0x2D2
priority = 35
once = yes
them: Vosch. I'm back at the Museum.
them: The bones in the east hall are gone.
ezu: Stolen?
them: Not stolen. Gone. The stands are bent outward.
them: The big one is gone too. The tyrant.
ezu: It was a skeleton, Vosch.
them: It was. I'm not sure it still is.
them: Be careful in the halls. Mind the ceilings.
ezu: Why the ceilings?
them: Some of them had wings.

[vq1/gift_shop]
caller = Gift Shop
tone = funny
story = 0x258-0x2D2
after = vq1/vosch_fossils
them: Hi, this is the Museum Gift Shop.
them: We've had a run on dinosaur plush toys.
ezu: I bet you have.
them: And, um, on actual dinosaurs.
them: One ate the postcard stand.
them: Is that covered by our insurance?
ezu: Ask Vosch. He's upstairs.

[vq1/dorran_day5]
caller = Dorran
tone = serious
day = 5
them: Dorran. The whole city is on the news.
them: My mother called. Asked if I'm eating.
ezu: Are you?
them: Vending machine crackers. Two packets.
them: Don't tell her.
ezu: Your secret's safe with me.
them: We finish this, I buy you a real dinner.
ezu: I'll hold you to that.

# ---- Day 6: the Navy and the end of it ----

[vq1/navy_captain]
caller = Captain
tone = serious
day = 6
priority = 40
once = yes
them: This is the Captain, on behalf of the Navy.
them: The Admiral has taken command of the city.
them: You're to report to us. Not to your Chief.
ezu: My Chief is the reason there's a city left.
them: Noted. You have one hour.
ezu: I'll be busy for that hour.
them: Then be quick. The Admiral isn't patient.
ezu: Neither is what's out there.

[vq1/brant_final]
caller = Brant
tone = serious
day = 6
after = vq1/navy_captain
once = yes
priority = 30
them: Brant. I heard the Navy called you.
ezu: They want me off the case.
them: They can want all they like.
them: You've been on this from the first night.
them: Finish it, {name}. Then come home.
ezu: Keep a chair warm for me, Chief.
them: I'll keep the whole station warm.
them: And Dorran owes you a dinner. I heard.
ezu: He owes me two by now.

[vq1/aunt_pell_final]
caller = Aunt Pell
tone = funny
day = 6
after = vq1/aunt_pell
them: Dear, there are warships in the bay.
them: Big grey ones, with guns.
ezu: That's the Navy.
them: Are they here for you? Are you in trouble?
ezu: Not with them. Not yet.
them: Wear a scarf. Sailors like a scarf.
ezu: I'll wear it to the fight.

# ---- Any day ----

[vq1/desk_sergeant]
caller = Front Desk
tone = serious
weight = 3
them: Front desk. Just checking you're alive.
ezu: Still here. Tired, but here.
them: I'll mark you down as here.
them: Anything you need us to send?
ezu: Coffee. A lot of it.
them: I'll put in for it. It won't come.
them: Nothing has come since the opera.

[vq1/desk_night]
caller = Front Desk
tone = serious
day = 4-6
weight = 2
them: Desk again. It's late, {name}.
them: Most of the desk went home hours ago.
them: I'm staying on till you're through.
ezu: You don't have to.
them: Somebody should pick up when you call.
ezu: Thank you. I mean it.

[vq1/weather_desk]
caller = Radio Nine
tone = serious
them: Radio Nine, with a warning for the city.
them: Stay indoors tonight. Lock your doors.
them: If you hear scratching, don't open up.
them: Police say they have the situation in hand.
ezu: We don't.
them: That was a caller. We'll go to music.

[vq1/radio_quiz]
caller = Radio Nine
tone = funny
day = 2-6
once = yes
them: You're live on Radio Nine! Quiz time!
them: Name the capital of nowhere for a toaster!
ezu: I don't have a kitchen. Or a bed, right now.
them: That's... not an answer.
them: We'll send the toaster anyway!
ezu: Send it to the station. Someone there cooks.

[vq1/night_caller]
caller = ???
tone = serious
day = 4-6
them: ...
ezu: Hello? Who is this?
them: Don't go below the city alone.
them: It hears you long before you see it.
ezu: Wait. Who are you?
them: ...
them: Save while you can.

[vq1/wrong_number]
caller = Unknown
tone = funny
weight = 2
them: Hello? Is Gorrin there?
ezu: No Gorrin here.
them: Could you check?
ezu: I'm the only one here. I hope.
them: Could you check that too?
ezu: Goodbye.
them: Tell Gorrin I called!

[vq1/survey]
caller = Survey Desk
tone = funny
them: Good evening! A short city survey.
them: How safe do you feel in your city?
them: One to ten, ten being very safe.
ezu: Something is chewing this phone box.
them: I'll put that down as a five.
them: Next question. Rate your local police.
ezu: I am the local police.
them: I'll put that down as a ten, then.
them: Thank you for your time!

[vq1/marlo_pizza]
caller = Marlo
tone = funny
weight = 2
them: Hi, is this Tony's Pizza?
them: Large, extra everything, no olives.
ezu: This is a public phone.
ezu: In a very dangerous place.
them: So that's a no on the garlic bread?
ezu: That is a no on the garlic bread.
them: Fine. I'll try the other number.

[vq1/marlo_pizza2]
caller = Marlo
tone = funny
after = vq1/marlo_pizza
once = yes
them: Okay, I checked the menu again.
them: It says you DO deliver to dangerous places.
ezu: Which menu?
them: The one stuck to this phone.
them: It has your number circled. Twice.
ezu: Somebody is having fun with me.

[vq1/aunt_pell_recipe]
caller = Aunt Pell
tone = funny
after = vq1/aunt_pell
weight = 2
them: I found the soup recipe. Do you have a pen?
ezu: I have a gun and a flashlight.
them: So you have a free hand for the pen.
them: Three carrots, one onion...
ezu: I'll call you back. Probably.

[vq1/card_collector]
caller = Card Guy
tone = funny
day = 2-6
them: Hey! You find trading cards out there?
ezu: Sometimes. Next to the bodies.
them: Cool, cool. Any shiny ones?
ezu: That's what you want to know?
them: Look, everyone's got priorities.
them: Mine are shiny.
ezu: If I find a shiny one, it's yours.
them: You're a hero. A real one.

# ---- Diraz the gunsmith ----

[vq1/diraz_junk]
caller = Diraz
tone = serious
day = 2-6
weight = 2
them: Diraz. You still picking up Junk out there?
ezu: Bits of pipe, springs, broken locks.
them: That's what guns are made of, lady.
them: Three hundred pieces and I'll build you one.
ezu: You could build one with less.
them: I could. You wouldn't want to fire it.

[vq1/diraz_counter]
caller = Diraz
tone = funny
day = 2-6
them: Diraz. Your Junk is all over my counter.
them: There's a doorknob in here. Why a doorknob?
ezu: It was shiny.
them: I can't shoot a doorknob, {name}.
ezu: You could throw it.
them: Don't give me ideas.
them: Actually, leave it. I'll melt it down.

[vq1/diraz_gun]
caller = Diraz
tone = serious
day = 3-6
after = vq1/diraz_junk
them: Diraz again. I've been at the bench all night.
them: The barrel's done. Stock is nearly there.
ezu: What does it fire?
them: Whatever you can find. It isn't fussy.
them: Bring me more Junk and it will be ready.
ezu: I'll see what the sewers have to offer.
them: Wash it first, this time.

[vq1/diraz_sleep]
caller = Diraz
tone = funny
day = 4-6
after = vq1/diraz_junk
them: Diraz. Do you know what time it is?
ezu: You called me.
them: I know. I wanted someone else awake too.
them: Every noise outside, I think it's a lizard.
ezu: It might be a lizard.
them: That is not what I wanted to hear.

[vq1/ocampo_permit]
caller = Ocampo
tone = funny
day = 2-6
them: Ocampo, from supply. About your weapon mods.
them: Every mod needs a permit. A Mod Permit.
ezu: Even out here? With all of this going on?
them: Especially out here. Rules are rules.
them: Fill one in for each mod, in black ink.
ezu: I only have blood and sewer water.
them: Black ink, {name}. I don't make the rules.
them: Well. I do make some of the rules.

# ---- With the supplies mod: Wexler on guard ----

[vq1/ocampo_supplies]
caller = Ocampo
tone = serious
needs = wexler.supplies
once = yes
priority = 10
them: Ocampo, from supply. I sent a crate out.
them: Wexler has it. Find him where he's posted.
them: He can store your spare gear for you.
ezu: I'll look for him.
them: Sign for it this time. Please.
them: I've had no signatures since the opera.

[vq1/wexler_post]
caller = Wexler
tone = funny
needs = wexler.supplies
them: Wexler, still at my post.
them: Nothing has tried to eat me today.
ezu: Good to hear.
them: Personal best. I'm telling everyone.
ezu: Who's everyone?
them: You, so far.
them: Bring your gear by. I'll keep it dry.

[vq1/wexler_quiet]
caller = Wexler
tone = serious
needs = wexler.supplies
day = 3-6
them: Wexler here. It's gone very quiet.
them: Ocampo's crate is half empty already.
ezu: Who took it?
them: You did, mostly. That's what it's for.
them: Come back safe. I'll keep the lights on.
ezu: Keep your back to the wall, Wexler.
)CALLS";

// Taken here because the header declares the array without a bound, so sizeof works on it only
// where the initializer is visible. The literal ends in a NUL that sizeof counts, and the 1 takes
// it off: a text of "ab" fills 3 bytes and gives 2. With the NUL left in, the length would cover
// one byte that is not call text, and a hash over it would differ from one over the text alone.
// Both constants are visible to other files only through the extern declarations in phone.h, since
// a const at namespace scope is otherwise local to its file.
const size_t g_vq_calls_vq1_txt_size = sizeof g_vq_calls_vq1_txt - 1;
