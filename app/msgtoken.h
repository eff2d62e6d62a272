// The token of the client messages the program sends to its own main window ("VemraRun",
// "VemraLoadSnapShot"). Any X client can send a window a client message; only those that
// carry the token this run chose at start-up are acted on.
#ifndef VEMRA_APP_MSGTOKEN_H
#define VEMRA_APP_MSGTOKEN_H

#include <X11/Xlib.h>

// The words of the token, in data longs 1 to 3 of a message (32 bits each on the wire).
const int MSG_TOKEN_WORDS = 3;

// Chooses the token from the system's random source; false when none could be read (every
// message is then refused rather than accepted with a guessable token).
bool ChooseMessageToken();
// Sends a message of the type to the window with data long 0 and the token.
void SendTokenMessage(Display *d, Window w, Atom type, long l0);
// The message carries this run's token.
bool MessageHasToken(const XClientMessageEvent &cm);

#endif
