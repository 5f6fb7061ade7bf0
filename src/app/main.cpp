// The game's executable. Until the game itself stands, it runs the platform self-check.
#include "app/SelfCheck.h"

#include <cstdio>

int main()
{
    // Each step is logged through LLogger (group "SelfCheck"); the verdict is this
    // program's own report, on stdout.
    SelfCheck check;
    bool passed = check.run();
    std::printf("%s\n", passed ? "self-check passed" : "self-check FAILED");
    return passed ? 0 : 1;
}
