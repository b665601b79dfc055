/*
 * Runs kit::main with this program's description; its result is the exit code.
 */
#include "program.h"

int main(int argc, char** argv) { return kit::main(argc, argv, istrane::program_info()); }
