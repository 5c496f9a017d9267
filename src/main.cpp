// Quiravel: the program's entry point.
#include "shell/start_up.hpp"

int main(int argc, char** argv) { return quiravel::run_main(argc, argv); }
