// Whole reads and writes on file descriptors, through signals and short
// transfers.
#pragma once

#include <cstddef>

#include "lab/result/result.h"

namespace ga_ik::lab {

// Writes all size bytes to fd. The failure is the system's reason, as
// strerror gives it ("No space left on device"; an I/O error when write
// wrote nothing and gave no reason).
Status write_all(int fd, const void* data, std::size_t size);

// Whether a whole record of size bytes came: false at the end of the file,
// on an error, or when the file ends inside the record.
bool read_all(int fd, void* data, std::size_t size);

}  // namespace ga_ik::lab
