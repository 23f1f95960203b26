// What every platform's command line shares: the error for an argument that is not Unicode.
#include "platform/command_line.h"

namespace tovik {

IoError argument_not_unicode(std::size_t index) {
  return IoError::custom(ErrorKind::InvalidInput, "Argument {} is not valid Unicode", index);
}

}  // namespace tovik
