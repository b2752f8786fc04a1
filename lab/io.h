// Whole reads and writes on file descriptors, through signals and short
// transfers.
#pragma once

#include <cstddef>

namespace ga_ik::lab {

// Writes all size bytes to fd. On failure returns false with errno set (EIO
// when write wrote nothing and gave no error).
bool write_all(int fd, const void* data, std::size_t size);

// Reads exactly size bytes; false at the end of the file or on an error.
bool read_all(int fd, void* data, std::size_t size);

}  // namespace ga_ik::lab
