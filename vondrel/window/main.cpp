/*
 * Hands the process entry point to the launcher's vondrel::main.
 */
#include "launcher.h"

int main(int argc, char** argv) { return vondrel::main(argc, argv); }
