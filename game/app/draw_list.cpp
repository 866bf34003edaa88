#include "game/app/draw_list.h"
