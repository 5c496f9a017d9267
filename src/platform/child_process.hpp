#pragma once
// Starting other programs (file dialogs, the message box, the opener). A program is always
// started from an argument vector, never through a shell, so no text we pass can turn into a
// command. The child gets only its standard descriptors: nothing the program holds open (the
// single-instance lock, sockets, pipes) reaches it. Every child is waited for, so none is left
// behind as a zombie, and no SIGCHLD handler is installed that could disturb the libraries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/expected.hpp"

namespace quiravel {

enum class SpawnFailure : std::uint8_t {
  NotFound,     // no such program on the search path
  CannotStart,  // the program exists but could not be started (permissions, resources)
  Empty,        // an empty argument vector
};

struct RunOptions {
  bool capture_stdout = false;  // collect what the program writes on its standard output
  // Stops collecting (and drops the rest) past this many bytes; the program still runs on.
  std::size_t stdout_limit = 1 << 20;
  bool quiet_stderr = false;  // send its standard error to /dev/null
};

struct RunResult {
  int exit_code = -1;  // the code the program ended with; -1 when a signal ended it
  std::string out;     // its standard output when captured
};

// Starts `argv[0]` (looked up on PATH when it holds no "/") with `argv` and waits for it to
// end. Standard input is /dev/null.
expected<RunResult, SpawnFailure> run_program(const std::vector<std::string>& argv, const RunOptions& options = {});

// Starts the program and returns at once with its process id; a helper thread waits for it
// in the background. Standard input, output and error are /dev/null.
expected<int, SpawnFailure> start_program(const std::vector<std::string>& argv);

}  // namespace quiravel
