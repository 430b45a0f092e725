#include <cstdio>

int main()
{
    std::fputs("tamb: the engine is not built yet; only the core library and its tests exist.\n", stderr);
    return 0;
}
