/*
 * The process entry: start-up and shut-down happen inside VemraMain, whose result becomes the exit
 * status.
 */
#include "app/shell.h"

int main(int argc, char** argv) { return VemraMain(argc, argv); }
