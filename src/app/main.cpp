// The game's executable. Until the game itself stands, it runs the platform self-check.
#include <cstdio>

int main()
{
    std::printf("quillvale: the platform kernel is built; the self-check is not written yet.\n");
    return 0;
}
