// Switches of the host ports that the command line sets.
#ifndef VEMRA_INPUT_HOST_OPTIONS_H
#define VEMRA_INPUT_HOST_OPTIONS_H

extern bool AllowLPT, AllowCOM;  // the parallel and serial ports may be opened

#endif
