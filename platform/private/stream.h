// An output stream of the host's own (the event log, the results stream):
// a file, or standard output for "-". Each line is written whole in one call
// and flushed, so two streams on standard output never mix within a line.
// A stream that cannot be written (its reader went away, the device is
// full) is closed, said so once on stderr, and remembered: the run then ends
// with its own exit code. It never ends the program nor changes what it does.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

struct Stream {
  std::string option;  // "--log", "--results": how messages name it
  std::string path;
  std::FILE* file = nullptr;
};

// mode "wb" or "ab"; "-" is standard output. False with a one-line message.
bool stream_open(Stream& stream, const std::string& path, const char* mode, std::string& error);
void stream_close(Stream& stream);
// The line and its line end; on the first failure the stream stops.
void stream_write_line(Stream& stream, std::string_view line);
// Whether any stream has failed during this run.
bool stream_failed();

}  // namespace platform
