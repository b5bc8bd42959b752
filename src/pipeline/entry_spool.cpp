/*
 * Hands out consecutive slices of a few scratch files; AddCopy fills the slice it gets from Add.
 */
#include "pipeline/entry_spool.h"

#include "io/file_copy.h"

namespace morvane {

RandomAccessFile& EntrySpool::Add(std::int64_t size) {
  // An empty file takes a slice of any size. With file_size_ 100 and size_ 70, 30 bytes fit and 31
  // do not.
  const bool full = size_ > 0 && size > file_size_ - size_;
  if (files_.empty() || (full && files_.size() < kMaxFiles)) {
    files_.push_back(store_.CreateScratch());
    size_ = 0;
  }
  slices_.push_back(std::make_unique<FileSlice>(*files_.back(), size_, size));
  size_ += size;
  return *slices_.back();
}

RandomAccessFile& EntrySpool::AddCopy(RandomAccessFile& data,
                                      const std::function<void()>& check_stop) {
  const std::int64_t size = data.Size();
  RandomAccessFile& copy = Add(size);
  CopyRange(data, 0, size, copy, 0, check_stop);
  return copy;
}

}  // namespace morvane
