#include "container/lone_file.h"

#include <span>
#include <vector>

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
  // The patch's own folder first, as GZDoom's DoInclude looks, then the
  // working folder, as the Boom family and Woof do: each that holds the
  // file is read, as which the engine takes is not known here.
  std::vector<std::string> places;
  if (const std::size_t slash = name_.rfind('/'); slash != std::string::npos) {
    places.push_back(name_.substr(0, slash + 1) + std::string(name));
  }
  places.emplace_back(name);
  std::optional<EntryRef> found;
  for (const std::string& place : places) {
    std::unique_ptr<RandomAccessFile> opened = open_(place);
    if (!opened) continue;
    auto included = std::make_shared<LoneFile>(std::move(opened), place, open_);
    EntryRef ref{included.get(), 0, included, {}};
    if (found) {
      found->also.push_back(std::move(ref));
    } else {
      found = std::move(ref);
    }
  }
  return found;
}

}  // namespace morvane
