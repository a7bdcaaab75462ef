#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "base/file_error.h"

namespace odovant {

// pread and pwrite of a whole buffer, going on after short transfers and
// interruptions. Each puts the bytes transferred in `done`: a read stops
// early at the end of the file with no error; a write that makes no
// progress reports ENOSPC.
Errno ReadFully(int fd, std::uint8_t* out, std::size_t size, off_t offset, std::size_t& done);
Errno WriteFully(int fd, const std::uint8_t* data, std::size_t size, off_t offset,
                 std::size_t& done);
// The same when only all or nothing matters: a read cut short is EIO.
Errno ReadWhole(int fd, std::uint8_t* out, std::size_t size, off_t offset);
Errno WriteWhole(int fd, const std::uint8_t* data, std::size_t size, off_t offset);
// ftruncate, fsync and fdatasync, going on after interruptions.
Errno Truncate(int fd, off_t length);
Errno SyncFile(int fd);
Errno SyncData(int fd);

}  // namespace odovant
