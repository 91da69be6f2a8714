// Numbers of the travel map's pack entries, paths and models.
#pragma once

enum {
    // Scene pack entries.
    TRAVEL_SCENE_TEXT_A = 0,
    TRAVEL_SCENE_TEXT_B = 1,
    TRAVEL_SCENE_PATHS = 2,
    TRAVEL_SCENE_SOUNDS = 3,
    // Model pack entries.
    TRAVEL_MODEL_TABLE = 0,
    TRAVEL_MODEL_POLY = 1,
    // Paths: destinations, routes, play and replay paths, start camera path,
    // label anchors, tail objects, flyers and the intro flight.
    TRAVEL_PATH_DESTINATIONS = 0,
    TRAVEL_PATH_START_EYE = 62,
    TRAVEL_PATH_LABELS = 64,
    TRAVEL_PATH_TAIL_1 = 74,
    TRAVEL_PATH_TAIL_2 = 75,
    TRAVEL_PATH_FLYER_A = 76,
    TRAVEL_PATH_FLYER_B = 77,
    TRAVEL_PATH_INTRO_EYE = 78,
    TRAVEL_PATH_INTRO_TARGET = 79,
    TRAVEL_PATH_COUNT = 80,
    // Models 0 to 84 of the model table are drawn.
    TRAVEL_MODEL_COUNT = 85,
    TRAVEL_DESTINATIONS = 10,
    TRAVEL_PACK_BYTES = 262144,
};
