// The error report on standard error.
#include "src/error_report.h"

#include "platform/standard_streams.h"

namespace tovik {

std::string error_report(const IoError& error) {
  return "Error: " + error.render() + "\n";
}

void write_error_report(const IoError& error) {
  (void)write_standard_stream(StandardStream::Error, error_report(error));
}

}  // namespace tovik
