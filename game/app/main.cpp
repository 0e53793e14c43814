#include <cstdio>

#include "game/app/version.h"

// The game grows issue by issue; for now it starts, says what it is and ends.
int main(int argc, char** argv) {
    std::printf("ztp %s\n", ZTP_VERSION);
    return 0;
}
