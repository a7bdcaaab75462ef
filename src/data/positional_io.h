#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace odovant {

// pread and pwrite of a whole buffer, going on after short transfers and
// interruptions. Each returns the bytes transferred and sets `error` (0 when
// all were): a read stops early at the end of the file with no error; a
// write that makes no progress reports ENOSPC.
std::size_t ReadFully(int fd, std::uint8_t* out, std::size_t size, off_t offset, int& error);
std::size_t WriteFully(int fd, const std::uint8_t* data, std::size_t size, off_t offset,
                       int& error);

}  // namespace odovant
