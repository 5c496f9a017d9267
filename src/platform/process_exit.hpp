#pragma once
// Ending the process.

namespace quiravel {

// Flushes every C stdio stream and ends the process with `code` at once, without running
// static destructors or exit handlers: the detached worker thread may still be running, and it
// must never meet a destroyed global (a translation map, a TLS library's state). Called by
// start-up after the final save.
[[noreturn]] void end_process(int code) noexcept;

}  // namespace quiravel
