#include "sound/psg.h"

uint8_t psg_reg[16];
