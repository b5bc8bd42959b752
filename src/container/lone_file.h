#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "container/entry_container.h"
#include "io/random_access_file.h"

namespace morvane {

// A file given beside the maps (a --dehacked patch), as a container of one
// entry: the file itself, named as it was given. An include in it names
// another such file, which the opener opens.
class LoneFile final : public EntryContainer {
 public:
  // Opens the file an include names; null where there is no such file.
  using Opener = std::function<std::unique_ptr<RandomAccessFile>(const std::string& name)>;

  LoneFile(std::unique_ptr<RandomAccessFile> file, std::string name, Opener open);

  const std::string& Path() const override { return file_->Path(); }
  FileFormat Format() const override { return FileFormat::kNone; }
  std::int64_t FileSize() const override { return file_->Size(); }
  std::size_t EntryCount() const override { return 1; }
  std::optional<std::string_view> LumpName(std::size_t) const override { return std::nullopt; }
  std::string_view FullName(std::size_t) const override { return name_; }
  std::int64_t Size(std::size_t) const override { return file_->Size(); }
  // The whole file, in one read.
  std::string ReadText(std::size_t entry, const std::function<void()>& check_stop) override;
  // The file of that name in this file's folder, and in the working folder,
  // each opened anew for each include: a name need not be one file for the
  // whole run. They stay open while the reference is held.
  std::optional<EntryRef> FindIncluded(std::string_view name, std::size_t from) override;
  std::string SourceName(std::size_t) const override { return name_; }
  EntryNote NoteAbout(std::size_t) const override { return {"", name_ + " "}; }

 private:
  std::unique_ptr<RandomAccessFile> file_;
  std::string name_;
  Opener open_;
};

}  // namespace morvane
