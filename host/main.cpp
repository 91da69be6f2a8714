// VantorQel: the game program. Start-up order: storage and config home, run
// mode, setup, crash reporting, preferences and card folders, command line,
// disc images, host callbacks, mod host, console layer, scene-dispatch loop.
#include "game/runtime/automation/automation.h"
#include "game/runtime/boot.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scene_token.h"
#include "game/gameplay/mod_state.h"
#include "game/gameplay/saves/save.h"
#include "game/title/credits.h"
#include "game/title/title_screen.h"
#include "game/title/travel_map.h"
#include "game/runtime/loading/game_disc.h"
#include "host/disc/disc_image.h"
#include "host/crash.h"
#include "host/game_areas.h"
#include "host/hd_pack.h"
#include "host/screenshot.h"
#include "host/settings_overlay.h"
#include "host/setup.h"
#include "host/host_callbacks.h"
#include "host/host_cmdline.h"
#include "host/host_options.h"
#include "host/host_platform.h"
#include "host/native_dialog.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"
#include "lumo/lumo_gpu.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/panel/vq_harness.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/gameapi/vq_keys.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/gameapi/vq_native.h"
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <SDL3/SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// The harness's `key NAME`; null lets go of the held keys.
int HarnessKey(const char *name)
{
    if (name == nullptr) {
        vq_key_release_all();
        return 0;
    }
    return vq_key_hold(name);
}

constexpr uint32_t kTitle = TOKEN_TITLE, kCredits = TOKEN_CREDITS, kTravelMap = TOKEN_TRAVEL_MAP,
                   kAfterCredits = TOKEN_NEW_GAME;
constexpr uint32_t kNoDiscCheck[] = {
    SceneToken("M0353I"), SceneToken("M0354I"), SceneToken("M0355I"), SceneToken("M0361I"),
    SceneToken("M0362I"), SceneToken("M0363I"), SceneToken("M0366I")};

DiscImage s_images[2]; // image A and image B, for the whole run
bool s_cleaned;

void CleanUp(void)
{
    if (s_cleaned) return;
    s_cleaned = true;
    Host_ScreenshotJoinUpload();
    Host_HdStop();
    if (g_BootDisplayPlaybackActive) BootDisplay_WaitForCdAndRestoreCallbacks();
    Lumo_AudioDestroy();
    CdRom_BindImage(nullptr, nullptr);
    g_CdImageVolumes[0] = g_CdImageVolumes[1] = nullptr;
    g_CdImageRequest = nullptr;
    g_BootMovieSkipConfirm = nullptr;
    g_BootSceneStarted = nullptr;
    vq_disc_close(&s_images[0]);
    vq_disc_close(&s_images[1]);
    Host_FreeSchedules();
}

int Fail(const char *format, int value)
{
    std::fprintf(stderr, format, value);
    CleanUp();
    return 1;
}

// A run whose renderer cannot start ends here rather than spinning without
// a picture (or, headless, reporting frames nobody drew).
bool RendererStarted(void)
{
    if (Lumo_PlatformStart()) return true;
    std::fprintf(stderr, "Cannot start the renderer: %s\n", Lumo_PlatformStartError());
    CleanUp();
    return false;
}

bool IsDir(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool EnvSet(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v;
}

// Binds, validates and stores one image into its disc slot. 1 stored.
int MountImage(DiscImage *image, const char *path)
{
    if (!vq_disc_open(image, path)) {
        std::fprintf(stderr, "Cannot open image: %s\n", image->error);
        return 0;
    }
    CdRom_BindImage(image, nullptr);
    const int rc = Asset_OpenVqImage();
    const int disc = g_GameState.disc;
    if (rc == 0 && (disc == 1 || disc == 2) && !g_CdImageVolumes[disc - 1]) {
        g_CdImageVolumes[disc - 1] = image;
        return 1;
    }
    std::fprintf(stderr, "Invalid or duplicate USA disc image (status %d)\n", rc);
    return 0;
}

} // namespace

void Host_PortableMode(void)
{
    const char *base = Host_BasePath();
    if (EnvSet("VQ_CONFIG_HOME") || !base) return;
    char userdata[HOST_PATH_MAX + 16];
    std::snprintf(userdata, sizeof userdata, "%suserdata", base);
    if (!IsDir(userdata)) return;
    setenv("VQ_CONFIG_HOME", userdata, 1);
    if (chdir(base) != 0) std::fprintf(stderr, "Cannot change to %s\n", base);
}

int main(int argc, char **argv)
{
    // A closed standard output would be taken by the next file opened, and
    // the control lines would land in it: /dev/null holds its place, and a
    // headless run, whose lines are its result, ends below.
    const bool stdout_closed = fcntl(STDOUT_FILENO, F_GETFD) < 0;
    if (stdout_closed && open("/dev/null", O_WRONLY | O_CLOEXEC) != STDOUT_FILENO) return 2;
    Lumo_PlatformBind();
    // Before portable storage can change the working folder.
    char start_folder[HOST_PATH_MAX];
    Host_SetStartFolder(getcwd(start_folder, sizeof start_folder));
    // "Run again" in the settings starts this same program.
    const ssize_t self = readlink("/proc/self/exe", host_executable, sizeof host_executable - 1);
    host_executable[self > 0 ? self : 0] = 0;
    // Remove every --portable.
    bool portable = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--portable") == 0)
            portable = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;

    // Base folder and portable storage.
    const char *base = Host_BasePath();
    if (!base && portable) return 1;
    if (base) {
        char folder[HOST_PATH_MAX];
        if (std::strlen(base) >= sizeof folder) return 1;
        std::strcpy(folder, base);
        if (char *bundle = std::strstr(folder, ".app/Contents/")) {
            *bundle = '\0';
            if (char *slash = std::strrchr(folder, '/')) slash[1] = '\0';
        }
        char marker[HOST_PATH_MAX + 16];
        std::snprintf(marker, sizeof marker, "%sportable.txt", folder);
        if ((portable || IsFile(marker)) && !EnvSet("VQ_CONFIG_HOME")) {
            char userdata[HOST_PATH_MAX + 16];
            std::snprintf(userdata, sizeof userdata, "%suserdata", folder);
            bool ready = SDL_CreateDirectory(userdata);
            if (ready && setenv("VQ_CONFIG_HOME", userdata, 1) != 0) {
                SDL_SetError("%s", std::strerror(errno));
                ready = false;
            }
            if (!ready) {
                std::fprintf(stderr, "Cannot prepare portable storage beside the application: %s\n",
                             SDL_GetError());
                return 1;
            }
        }
    }
    // An existing "userdata" folder beside the program is the storage too.
    Host_PortableMode();

    // Run mode.
    int interactive = EnvSet("LUMO_HEADLESS") ? 0 : 1;
    bool setup = false;
    for (int i = 1; i < argc; ++i) {
        for (const char *word : {"--headless", "--headless-gpu", "--help", "--download-backgrounds",
                                 "--verify-backgrounds"})
            if (std::strcmp(argv[i], word) == 0) interactive = 0;
        if (std::strcmp(argv[i], "--setup") == 0) setup = true;
    }

    // Without a display a window would wait for answers nobody can give.
    if (interactive && Host_NoDisplay()) {
        std::fputs("No display to open the game window on; use --headless to run without one.\n",
                   stderr);
        return 1;
    }

    // First start and the setup window.
    bool first_start = false, setup_ran = false;
    if (interactive) {
        const char *home =
            EnvSet("VQ_CONFIG_HOME") ? std::getenv("VQ_CONFIG_HOME") : Host_PrefPath();
        if (home) {
            char prefs[HOST_PATH_MAX * 2];
            std::snprintf(prefs, sizeof prefs, "%s/vantor-qel.toml", home);
            first_start = !IsFile(prefs);
        }
        if (setup || first_start) {
            // A window that cannot be opened skips the setup: nothing was
            // answered, so nothing is stored as its answers.
            const int ran = Host_RunSetupWindow(first_start ? 1 : 0);
            if (ran == 0) return 0;
            setup_ran = ran > 0;
        }
    }

    // Crash reporting and the callbacks it may read.
    CrashReport_Install(interactive, Host_DescribeCrash);
    // The harness ends runs with _Exit, past the exit handlers: it tidies
    // the reporter's files itself first.
    g_BootHostExit = CrashReport_Finish;
    CrashReport_SetSaveData(Host_DescribeSaveData);
    g_BootSceneStarted = Host_TakeRoomSnapshot;
    g_BootTestSave = Host_TestSave;
    CrashReport_SetMods(vq_mod_crash_describe);

    // Preferences, card folders, legacy import.
    Host_InitOptions(interactive);
    if (setup_ran) {
        // The setup's answers are kept before anything later can fail.
        Welcome_StoreDiscPaths(Host_BasePath());
        Host_SaveOptions();
    }
    if (interactive) host_setup_pending = setup || first_start ? 1 : 0;

    // The HD pack job without a window.
    if (argc == 2 && (std::strcmp(argv[1], "--download-backgrounds") == 0 ||
                      std::strcmp(argv[1], "--verify-backgrounds") == 0)) {
        const char *home =
            EnvSet("VQ_CONFIG_HOME") ? std::getenv("VQ_CONFIG_HOME") : Host_PrefPath();
        if (!home) return 1;
        const int n =
            std::snprintf(host_options.preferences_path, HOST_PATH_MAX, "%s/vantor-qel.toml", home);
        if (n <= 0 || n >= HOST_PATH_MAX) return 1;
        mkdir(home, 0755);
        Host_HdInit();
        return Host_HdRunCommandLine(std::strcmp(argv[1], "--verify-backgrounds") == 0 ? 2 : 1);
    }

    // Command line.
    HostCommandLine cmd;
    const int parsed = Host_ParseCommandLine(argc, argv, &cmd);
    if (parsed == HOST_PARSE_HELP) return 0;
    if (parsed != HOST_PARSE_OK) {
        Host_FreeSchedules();
        return 1;
    }
    // A normal quit ends the process from the event poll; run the same clean-up then.
    std::atexit(CleanUp);
    // Without a window nothing else hears Ctrl+C or SIGTERM: they request a
    // quit that the next vblank carries out through that normal exit.
    if (!interactive && Lumo_CatchQuitSignals() != 0)
        std::fprintf(stderr, "Cannot catch quit signals: %s\n", std::strerror(errno));
    // A reader of the control lines that went away fails the write, which the
    // harness reports, rather than ending the run without a word.
    if (!interactive) signal(SIGPIPE, SIG_IGN);
    if (!interactive && stdout_closed) {
        std::fputs("Cannot write to standard output: it is closed\n", stderr);
        return 2;
    }

    // Disc paths from the preferences.
    const char *disc1 = cmd.disc1, *disc2 = cmd.disc2;
    if (interactive) {
        if (cmd.disc1_from_game && !disc2 && host_options.disc2[0]) disc2 = host_options.disc2;
        if (!disc1 && !disc2) {
            if (host_options.disc1[0]) disc1 = host_options.disc1;
            if (host_options.disc2[0]) disc2 = host_options.disc2;
        }
        if (cmd.choose_discs || (!disc1 && !disc2)) {
            const char *paths[2] = {nullptr, nullptr};
            const int chosen = Host_ChooseDiscs(paths);
            if (chosen == 0) return 0;
            if (chosen < 0) return 1;
            disc1 = paths[0];
            disc2 = paths[1];
        }
    }

    // Combination checks.
    HostCommandLine settled = cmd;
    settled.disc1 = disc1;
    settled.disc2 = disc2;
    if (Host_CheckCommandLine(&settled) != 0) {
        CleanUp();
        return 1;
    }

    // Open the discs.
    for (;;) {
        const bool ok = (!disc1 || MountImage(&s_images[0], disc1)) &&
                        (!disc2 || MountImage(&s_images[1], disc2));
        if (ok) break;
        CdRom_BindImage(nullptr, nullptr);
        g_CdImageVolumes[0] = g_CdImageVolumes[1] = nullptr;
        vq_disc_close(&s_images[0]);
        vq_disc_close(&s_images[1]);
        if (!interactive) {
            CleanUp();
            return 1;
        }
        Host_ShowSimpleMessageBox(
            SDL_MESSAGEBOX_ERROR, "Vantor Qel",
            "Cannot mount these images. Select the USA Disc 1 and Disc 2 CUE or CHD "
            "files together. Cancel to quit.",
            nullptr);
        const char *paths[2] = {nullptr, nullptr};
        const int chosen = Host_ChooseDiscs(paths);
        if (chosen <= 0) {
            CleanUp();
            return chosen == 0 ? 0 : 1;
        }
        disc1 = paths[0];
        disc2 = paths[1];
    }

    // Bind Disc 1 (else Disc 2); name Disc 1 under disc1 in the preferences.
    CdRom_BindImage(g_CdImageVolumes[0] ? g_CdImageVolumes[0] : g_CdImageVolumes[1], nullptr);
    g_BootHostGraphicsOptions = Host_ControlGraphics;
    g_BootHostHdOptions = Host_ControlHd;
    g_BootHostRow = vq_harness_row;
    g_BootHostRows = vq_harness_rows;
    g_BootHostModScreen = vq_harness_mod_screen;
    g_BootHostKey = HarnessKey;
    const int resolution =
        cmd.internal_resolution ? cmd.internal_resolution : host_options.internal_resolution;
    host_options.internal_resolution = resolution;
    {
        char paths[2][HOST_PATH_MAX];
        for (int slot = 0; slot < 2; ++slot) {
            const DiscImage *image = g_CdImageVolumes[slot];
            const char *path = image == &s_images[0] ? disc1 : image == &s_images[1] ? disc2 : "";
            std::snprintf(paths[slot], sizeof paths[slot], "%s", path ? path : "");
        }
        std::strcpy(host_options.disc1, paths[0]);
        std::strcpy(host_options.disc2, paths[1]);
    }

    // Overlay and preferences (interactive) or the HD pack path (headless).
    if (interactive) {
        host_disc_images = s_images;
        g_CdImageRequest = Host_RequestImage;
        g_BootMovieSkipConfirm = Host_ConfirmMovieSkip;
        Host_HdInit();
        Host_InstallSettingsOverlay();
        Host_ApplyOptions(nullptr);
        Host_SaveOptions();
    } else if (EnvSet("VQ_CONFIG_HOME")) {
        char path[HOST_PATH_MAX * 2];
        const int n =
            std::snprintf(path, sizeof path, "%s/vantor-qel.toml", std::getenv("VQ_CONFIG_HOME"));
        if (n >= 1 && n <= HOST_PATH_MAX - 1) {
            std::strcpy(host_options.preferences_path, path);
            Host_HdInit();
        }
    }

    // The game areas the runtime calls, then the mod host with the
    // built-in mods and the save code it reaches.
    if (Host_BindGameAreas() != 0) return Fail("Cannot bind the game areas\n", 0);
    g_BootHostActive = 1;
    ModState_BindModHost();
    Save_BindModHost();
    vq_mod_bind_native();
    vq_host_set_mods(g_vq_mods);
    const VqHostConfig config = {interactive, host_options.preferences_path};
    vq_host_init(&config);

    // Video settings and the console layer.
    if (Lumo_VideoSetInternalResolution(resolution) < 0)
        return Fail("Cannot select internal resolution\n", 0);
    if (!interactive) {
        const HostOptions &o = host_options;
        if (resolution > 1 || o.antialiasing || o.model_filtering || (cmd.graphics_mask & 1))
            Lumo_VideoSetGeometryCorrection(o.geometry_correction ? 1 : 0);
        Lumo_GpuSetFrameInterpolation(o.frame_interpolation);
        Lumo_VideoSetAntialiasing(o.antialiasing ? 1 : 0);
        Lumo_VideoSetModelFiltering(o.model_filtering ? 1 : 0);
        Lumo_VideoSetWidescreen(o.widescreen);
        Lumo_VideoSetDynamicLighting(o.dynamic_lighting ? 1 : 0);
        Lumo_VideoSetEffectGeometryCorrection(o.effect_geometry_correction ? 1 : 0);
        Lumo_GpuSetVramCopy(1);
        if (!RendererStarted()) return 1;
        Boot_InitSystem();
        if (Lumo_VideoGetInternalResolution() != resolution)
            return Fail("Requested internal resolution unavailable\n", 0);
    } else {
        Lumo_GpuSetVramCopy(1);
        if (!RendererStarted()) return 1;
        Boot_InitSystem();
        if (cmd.internal_resolution && Lumo_VideoGetInternalResolution() != resolution)
            return Fail("Requested internal resolution unavailable\n", 0);
        Host_ApplyOptions(Lumo_GetWindow_SDL3());
        Host_SaveOptions();
    }

    // The scene-dispatch loop.
    int wanted_disc = 0;
    Boot_SyncShutdown();
    int rc = Asset_OpenVqImage();
    if (rc != 0) return Fail("Game image mount failed: %d\n", rc);
    for (;;) {
        Boot_InitGameState();
        Boot_InitSubsystems();
        rc = Scene_LoadSceneData();
        if (rc < 0) return Fail("Scene startup failed: %d\n", rc);
        g_SceneDispatchToken = kTitle;
        for (;;) {
            if (g_GameState.flags & GAME_FLAG_DISC_MISSING) {
                rc = Render_InitDisplayLists(wanted_disc);
                if (rc < 0) return Fail("Game image selection failed: %d\n", rc);
                g_GameState.flags &= ~uint32_t(GAME_FLAG_DISC_MISSING);
            }
            rc = Scene_LoadFieldBg();
            if (rc < 0) return Fail("Scene startup failed: %d\n", rc);
            g_SceneDispatchCur = g_SceneDispatchToken;
            bool skip_check = false; // set when the pass goes straight to the disc check
            if (g_SceneDispatchCur == kCredits) {
                if (g_GameState.disc & GAME_DISC_2) {
                    const int audio = CdRom_LoadBootAudio();
                    if (audio < 0) return Fail("Boot display assets failed\n", 0);
                    if (BootDisplay_RunDisplay(audio) < 0) return Fail("Boot display failed\n", 0);
                    g_SceneDispatchToken = kAfterCredits;
                    g_GameState.flags |= GAME_FLAG_LOAD_COMMON;
                    skip_check = true; // straight to the disc check
                } else {
                    wanted_disc = 2;
                    g_GameState.flags |= GAME_FLAG_DISC_MISSING;
                }
            } else if (g_SceneDispatchCur == kTitle) {
                rc = CdRom_LoadInitialImage();
                if (rc < 0) return Fail("Title assets failed: %d\n", rc);
                int32_t result = MenuCard_RunListScreen();
                if (result == 1 || result == 3) vq_hook_dispatch(VQ_HOOK_NEW_GAME, &result);
                Draw_InitDisplay(result);
                g_GameState.flags |= GAME_FLAG_LOAD_COMMON | GAME_FLAG_NEW_SCENE;
            } else if (g_SceneDispatchCur == kTravelMap) {
                rc = Boot_LoadOverlayTables();
                if (rc < 0) return Fail("Boot assets failed: %d\n", rc);
                if (FxCommon_RunFrameLoop() < 0) return Fail("Effect scene startup failed\n", 0);
                g_GameState.flags |= GAME_FLAG_LOAD_COMMON;
            } else {
                rc = Boot_RunFrame();
                if (rc < 0) return Fail("Scene frame startup failed: %d\n", rc);
            }
            bool check = skip_check;
            if (!check) {
                check = true;
                for (uint32_t token : kNoDiscCheck)
                    if (g_SceneDispatchToken == token) check = false;
            }
            if (check) {
                const int needed =
                    g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE] > STORY_STAGE_LAST_ON_DISC_1 ? 2
                                                                                              : 1;
                if (!(g_GameState.disc & (needed == 2 ? GAME_DISC_2 : GAME_DISC_1))) {
                    wanted_disc = needed;
                    g_GameState.flags |= GAME_FLAG_DISC_MISSING;
                }
            }
            if (g_GameState.flags & GAME_FLAG_RESTART) {
                VSync(0);
                SetDispMask(0);
                g_GameState.flags &= ~uint32_t(GAME_FLAG_RESTART);
                Boot_SyncShutdown();
                rc = Asset_OpenVqImage();
                if (rc != 0) return Fail("Game image mount failed: %d\n", rc);
                break; // back to the game's start, keeping the wanted disc
            }
        }
    }
}
