// Interim bodies of MyApp operations that are still being built; each is
// removed here when its real body lands.
#include "game/app/my_app.h"

#include "game/app/game_log.h"
