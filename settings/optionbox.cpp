#include "settings/optionbox.h"

TOptionBox OptionBox;
