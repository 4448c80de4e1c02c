/*
 * Passes the arguments to modpeekMain, whose result becomes the exit status.
 */
#include "driver/modpeek.h"

int main(int argc, char** argv) { return modpeek::modpeekMain(argc, argv); }
