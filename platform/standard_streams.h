// Standard output and standard error as raw byte streams.
#pragma once

#include <cstddef>
#include <string_view>

#include "error/io_error.h"

namespace tovik {

enum class StandardStream { Output, Error };

/// What a standard stream leads to, which decides how its bytes are best handed over.
enum class StreamKind {
  Terminal,  // a terminal (on Windows, a console): someone watches it line by line
  Pipe,      // a pipe, whose reader takes the bytes as they come
  File,      // a regular file
  Socket,    // a socket, whose peer takes the bytes as they come (on Windows, taken for a pipe)
  Other,     // anything else: a device such as /dev/null or NUL, an absent stream
};

/// Readies the standard streams before anything is written: a stream that has no handle at
/// start-up is remembered as absent, and a broken pipe or the file-size limit makes a write fail
/// with an error rather than end the process.
void prepare_standard_streams();

/// Writes all of `bytes` to the stream, waiting for room where the stream is non-blocking; a
/// stream that is absent drops them. A broken pipe on standard output ends the process quietly,
/// as for any filter. Fails with the system's error, and with WriteZero when the stream takes none
/// of the bytes.
IoResult<void> write_standard_stream(StandardStream stream, std::string_view bytes);

/// Returns what the stream leads to now; an absent stream, or one the system cannot tell, is
/// StreamKind::Other.
StreamKind standard_stream_kind(StandardStream stream);

/// Asks the pipe that `stream` leads to for room for at least `bytes`, so that a writer can run
/// ahead of its reader instead of waiting for it at every block. A pipe that already holds as
/// much is left as it is; where the system allows less, the pipe takes the largest of a half, a
/// quarter and so on of `bytes` that is allowed and more than it holds. Returns the bytes the pipe
/// holds afterwards, or 0 when the stream is no pipe or its size cannot be told or set (on Windows
/// the pipe's maker sets it). Never fails: a refused size leaves the pipe as it was.
std::size_t widen_standard_pipe(StandardStream stream, std::size_t bytes);

/// Returns the bytes that the send buffer of the socket `stream` leads to holds, or 0 when the
/// stream is no socket or that cannot be told. The buffer is left as it is: a size set on a socket
/// would stop the system from sizing it to the connection.
std::size_t standard_socket_room(StandardStream stream);

}  // namespace tovik
