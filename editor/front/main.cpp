// vq_save_editor: the save editor for the game's card saves.
#include <cstdio>
#include <cstring>

static void PrintUsage(FILE *out)
{
    std::fputs("Usage: vq_save_editor [--definitions FILE] [PATH]\n"
               "       vq_save_editor <command> [options]\n",
               out);
}

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    PrintUsage(stderr);
    return argc > 1 ? 2 : 0;
}
