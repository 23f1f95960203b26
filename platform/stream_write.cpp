// The error of a standard stream that takes nothing.
#include "platform/stream_write.h"

namespace tovik {

IoError stream_took_nothing(StandardStream stream) {
  if (stream == StandardStream::Output) {
    return IoError::custom(ErrorKind::WriteZero,
                           "Standard output took none of the bytes written to it");
  }
  return IoError::custom(ErrorKind::WriteZero,
                         "Standard error took none of the bytes written to it");
}

}  // namespace tovik
