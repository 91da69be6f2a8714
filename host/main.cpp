// VantorQel: the game program.
#include <cstdio>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        std::fprintf(stderr, "Unknown argument: %s\n", argv[i]);
        return 1;
    }
    std::fprintf(stderr, "VantorQel: no game disc is bound yet\n");
    return 1;
}
