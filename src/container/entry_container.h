#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/extent.h"
#include "io/file_error.h"
#include "io/random_access_file.h"

namespace morvane {

// Which of an entry's names a lookup compares: a lump's short name (a WAD
// lump's, an archive root entry's name up to its last dot, eight letters at
// most), the full name engines look it up by (an archive's path of the
// entry, from the archive's root as the engine takes it), or the name as it
// is stored.
enum class NameKind : std::uint8_t { kLump, kFull, kStored };
// In any ASCII letter case, as engines look names up, or exactly.
enum class NameCase : std::uint8_t { kAny, kExact };

// How a note of the report names an entry: the entry it is about ("" for
// the file itself), and what in it the note's text starts with.
struct EntryNote {
  std::string entry;
  std::string subject;
};

class EntryContainer;

// An entry of some container: where an include's name leads.
struct EntryRef {
  EntryContainer* container = nullptr;
  std::size_t entry = 0;
  // A container opened for this reference alone (a file an include names),
  // held as long as the reference is.
  std::shared_ptr<EntryContainer> keep;
  // Other entries the name leads to, each read too (a file of the name in
  // two folders an engine looks in).
  std::vector<EntryRef> also;
};

// A file seen as named entries, in the order engines read them: a WAD's
// lumps, an archive's entries, or a lone file given beside the maps. Every
// lookup by name goes through here, so that each format's naming rules are
// written once, by its container.
class EntryContainer {
 public:
  virtual ~EntryContainer() = default;

  virtual const std::string& Path() const = 0;  // the file, for messages
  virtual FileFormat Format() const = 0;        // kNone: a lone file
  virtual std::int64_t FileSize() const = 0;
  virtual std::size_t EntryCount() const = 0;

  // The entry's short name; nullopt where it has none (an archive's folder,
  // or an entry in one).
  virtual std::optional<std::string_view> LumpName(std::size_t entry) const = 0;
  virtual std::string_view FullName(std::size_t entry) const = 0;
  // The full name engines look the entry up by: by default its own; nullopt
  // where the engine does not see it.
  virtual std::optional<std::string_view> SeenName(std::size_t entry) const {
    return FullName(entry);
  }
  // Where the entry stands among those of one name: the last is the one
  // found. By default its place in the container.
  virtual std::size_t Place(std::size_t entry) const { return entry; }
  virtual bool IsFolder(std::size_t entry) const {
    (void)entry;
    return false;
  }
  // As the directory declares it: negative in a damaged WAD.
  virtual std::int64_t Size(std::size_t entry) const = 0;

  // Where the entry's bytes lie in the file, stored as they are (a WAD's
  // lump); nullopt where they must be taken out, or where nothing says.
  virtual std::optional<Extent> StoredExtent(std::size_t entry) const {
    (void)entry;
    return std::nullopt;
  }
  // Where the bytes an entry holds are stored, the same for entries that
  // share them, so that they are read once; nullopt where it is not known.
  virtual std::optional<Extent> Piece(std::size_t entry) const { return StoredExtent(entry); }

  // The entry's bytes as text: a lump in one read at its offset, max(size,
  // 0) bytes; an archive's entry taken out into memory, with `check_stop`
  // asked at each block that comes. The caller has bounded the size.
  virtual std::string ReadText(std::size_t entry, const std::function<void()>& check_stop = {}) = 0;

  // What an include named `name` in entry `from` reaches: by default the
  // last entry of that full name, in any case, that is not a folder.
  virtual std::optional<EntryRef> FindIncluded(std::string_view name, std::size_t from);

  // The entry as the report names a patch read from it
  // ("maps/x.wad DEHACKED", "dehacked.deh").
  virtual std::string SourceName(std::size_t entry) const = 0;
  // How a note about the entry names it.
  virtual EntryNote NoteAbout(std::size_t entry) const = 0;

  // Whether the entry's bytes lie wholly inside the file: the one check, for
  // every format. An entry that is not stored as it is has its extent
  // checked by its container as it opens (an archive's directory reader).
  ExtentFit Fit(std::size_t entry) const {
    const std::optional<Extent> extent = StoredExtent(entry);
    return extent ? FitIn(*extent, FileSize()) : ExtentFit::kInside;
  }

 private:
  friend std::optional<std::size_t> FindLast(const EntryContainer&, std::string_view, NameKind,
                                             NameCase);
  // The entries that have a name of the kind, by that name in any case and
  // then by place: made at the first lookup, so that a file of many entries
  // that include many others finds each in a few steps.
  const std::vector<std::size_t>& ByName(NameKind kind) const;
  std::optional<std::string_view> NameOf(std::size_t entry, NameKind kind) const;

  mutable std::vector<std::size_t> by_name_[3];  // by NameKind
  mutable bool sorted_[3] = {false, false, false};
};

// The last entry whose name of `kind` is `name`, as engines look lumps up;
// nullopt for none. Folders are never found.
std::optional<std::size_t> FindLast(const EntryContainer& container, std::string_view name,
                                    NameKind kind, NameCase name_case = NameCase::kAny);

// Every entry whose short name `which` takes, in the container's order, as
// engines read every DEHACKED, DECORATE, ZSCRIPT and MAPINFO lump.
std::vector<std::size_t> FindAll(const EntryContainer& container,
                                 const std::function<bool(std::string_view lump_name)>& which);

}  // namespace morvane
