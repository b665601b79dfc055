/*
 * Starts brenholt by passing its program description to the kit's main.
 */
#include "program_info.h"

int main(int argc, char** argv) { return kit::main(argc, argv, brenholt::program_info()); }
