// The error of a standard stream that takes nothing.
#include "platform/stream_write.h"

namespace tovik {

IoError stream_took_nothing(StandardStream stream) {
  return IoError::custom(ErrorKind::WriteZero, stream == StandardStream::Output
                                                   ? "Standard output took none of the bytes "
                                                     "written to it"
                                                   : "Standard error took none of the bytes "
                                                     "written to it");
}

}  // namespace tovik
