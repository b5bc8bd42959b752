#include "container/lone_file.h"

#include <span>

namespace morvane {

LoneFile::LoneFile(std::unique_ptr<RandomAccessFile> file, std::string name, Opener open)
    : file_(std::move(file)), name_(std::move(name)), open_(std::move(open)) {}

std::string LoneFile::ReadText(std::size_t, const std::function<void()>&) {
  std::string text(static_cast<std::size_t>(file_->Size()), '\0');
  ReadExactly(*file_, 0, std::as_writable_bytes(std::span(text)));
  return text;
}

std::optional<EntryRef> LoneFile::FindIncluded(std::string_view name, std::size_t) {
  if (!open_) return std::nullopt;
  std::unique_ptr<RandomAccessFile> opened = open_(std::string(name));
  if (!opened) return std::nullopt;
  auto included = std::make_shared<LoneFile>(std::move(opened), std::string(name), open_);
  return EntryRef{included.get(), 0, included};
}

}  // namespace morvane
