#include "io/memory_file.h"

#include <algorithm>

#include "io/file_error.h"

namespace morvane {

std::size_t MemoryFile::ReadAt(std::int64_t offset, std::span<std::byte> out) {
  if (offset < 0) throw FileError(FileError::Kind::kRead, path_, "Invalid argument");
  if (offset >= Size()) return 0;
  const auto start = static_cast<std::size_t>(offset);
  const std::size_t count = std::min(out.size(), bytes_.size() - start);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), count, out.begin());
  return count;
}

void MemoryFile::WriteAt(std::int64_t offset, std::span<const std::byte> data) {
  if (offset < 0) throw FileError(FileError::Kind::kWrite, path_, "Invalid argument");
  const auto start = static_cast<std::size_t>(offset);
  if (growth_ == Growth::kGrows) {
    if (start + data.size() > bytes_.size()) bytes_.resize(start + data.size());
  } else if (offset > Size() || data.size() > bytes_.size() - start) {
    throw FileError(FileError::Kind::kWrite, path_, "The write would grow the file");
  }
  std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(start));
}

class MemoryFileStore::Replacement : public ReplacementFile {
 public:
  Replacement(MemoryFileStore& store, std::string path)
      : store_(store), file_({}, std::move(path), MemoryFile::Growth::kGrows) {
    ++store_.live_files_;
  }
  ~Replacement() override { --store_.live_files_; }

  const std::string& Path() const override { return file_.Path(); }
  std::int64_t Size() const override { return file_.Size(); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::byte> out) override {
    return file_.ReadAt(offset, out);
  }
  void WriteAt(std::int64_t offset, std::span<const std::byte> data) override {
    file_.WriteAt(offset, data);
  }
  void Commit(std::unique_ptr<RandomAccessFile>&) override {
    store_.committed_ = std::make_unique<std::vector<std::byte>>(file_.bytes());
  }

 private:
  MemoryFileStore& store_;
  MemoryFile file_;
};

class MemoryFileStore::Scratch : public MemoryFile {
 public:
  Scratch(MemoryFileStore& store, std::string path)
      : MemoryFile({}, std::move(path), Growth::kGrows), store_(store) {
    ++store_.live_files_;
  }
  ~Scratch() override { --store_.live_files_; }

 private:
  MemoryFileStore& store_;
};

std::unique_ptr<ReplacementFile> MemoryFileStore::CreateReplacement() {
  ++replacements_created_;
  return std::make_unique<Replacement>(*this, target_ + ".new");
}

std::unique_ptr<RandomAccessFile> MemoryFileStore::CreateScratch() {
  return std::make_unique<Scratch>(*this, target_ + ".scratch");
}

}  // namespace morvane
