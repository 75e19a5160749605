#pragma once
// The sim's entry in the virtual-port folder: one PortInfo as JSON, which the
// host lists beside the system's serial ports.

#include <string>

#include "result.h"

namespace rv::sim {

struct PortInfo {
  std::string path;
  int usbVendorId = 0;
  int usbProductId = 0;
  std::string name;
};

std::string portInfoJson(const PortInfo& info);

class RegistrationFile {
 public:
  explicit RegistrationFile(std::string path) : path_(std::move(path)) {}
  ~RegistrationFile() { remove(); }
  RegistrationFile(const RegistrationFile&) = delete;
  RegistrationFile& operator=(const RegistrationFile&) = delete;

  const std::string& path() const { return path_; }

  // Written to a temporary file in the same folder and renamed into place,
  // so a reader never sees half a file.
  Result<bool> write(const PortInfo& info);
  void remove();

 private:
  std::string path_;
  bool written_ = false;
};

}  // namespace rv::sim
