#include "thornquill/Game/Paths/Point.h"

// A path node is plain data: its links are set by the scene builder and read by the walkers.
