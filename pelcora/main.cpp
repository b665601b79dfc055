/*
 * Program entry, handing control to the shared kit startup.
 */
#include "program.h"

// Passes the command line and this program's description to kit::main and returns its exit code.
int main(int argc, char** argv) { return kit::main(argc, argv, pelcora::program_info()); }
