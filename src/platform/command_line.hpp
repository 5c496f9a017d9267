#pragma once
// The program's command line as text.

#include <string>
#include <vector>

namespace quiravel {

// The arguments after the program's name, as UTF-8. Windows hands `main` its arguments in the
// ANSI code page, which turns every character outside it ("C:\Данные") into "?": there they
// are read again from the UTF-16 command line (a lone surrogate becomes U+FFFD).
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace quiravel
