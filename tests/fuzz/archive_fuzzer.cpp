// Opens arbitrary bytes as a ZIP archive and does what the walk will do with
// one: lists it, extracts every entry of a bounded size, replaces one entry
// and writes the archive. After every run: any refusal is FileError(kDamaged);
// an archive opened lists the entries of the directory engines read (the one
// its last end record points to), and has nothing past that record's end
// and no NUL byte in a name; nothing extracted is larger than its entry
// declares; an archive without a replacement is written byte for byte; one
// with a replacement reads back, by the directory engines read, with the
// same entries in the same order under the same names byte for byte, the
// others stored as they were, and through libzip with the new data and
// every other entry's data.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive/libzip/zip_archive.h"
#include "archive/zip_directory.h"
#include "io/file_error.h"
#include "io/memory_file.h"

namespace {

using Bytes = std::vector<std::byte>;

// Larger entries are listed but not extracted: memory stays bounded.
constexpr std::int64_t kLargestExtract = 1 << 22;

void Check(bool ok) {
  if (!ok) std::abort();
}

void ExpectDamaged(const morvane::FileError& error) {
  Check(error.kind() == morvane::FileError::Kind::kDamaged);
}

Bytes Extract(morvane::Archive& archive, std::size_t index, bool& ok) {
  morvane::MemoryFile out({}, "entry", morvane::MemoryFile::Growth::kGrows);
  ok = true;
  try {
    archive.Extract(index, out);
    Check(out.Size() == archive.Entries()[index].size);
  } catch (const morvane::FileError& error) {
    ExpectDamaged(error);
    ok = false;
  }
  Check(out.Size() <= archive.Entries()[index].size);
  return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(reinterpret_cast<const std::byte*>(data),
                    reinterpret_cast<const std::byte*>(data) + size);
  morvane::MemoryFile file(input, "fuzz.pk3");
  std::unique_ptr<morvane::Archive> archive;
  try {
    archive = morvane::OpenZipArchive(file);
  } catch (const morvane::FileError& error) {
    ExpectDamaged(error);
    return 0;
  }
  const auto entries = archive->Entries();
  // The entries are those engines read, as they read them.
  morvane::ZipDirectory directory;
  try {
    directory = morvane::ReadZipDirectory(file);
  } catch (const morvane::FileError&) {
    std::abort();  // opened, yet its directory cannot be read
  }
  Check(directory.bytes_after == 0);
  Check(directory.entries.size() == entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const morvane::ZipDirectoryEntry& read = directory.entries[i];
    Check(entries[i].name == read.name);
    Check(read.name.find('\0') == std::string::npos);
    Check(entries[i].size == read.size);
    Check(entries[i].data_offset == read.local_header);
  }
  std::vector<Bytes> extracted(entries.size());
  std::vector<bool> readable(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].size > kLargestExtract) continue;
    bool ok = false;
    Bytes bytes = Extract(*archive, i, ok);
    readable[i] = ok;
    if (ok) extracted[i] = std::move(bytes);
  }

  // Replace the first entry that takes it.
  const std::string text = "a new map " + std::to_string(size);
  morvane::MemoryFile replacement(
      Bytes(reinterpret_cast<const std::byte*>(text.data()),
            reinterpret_cast<const std::byte*>(text.data()) + text.size()),
      "new.wad");
  std::size_t replaced = entries.size();
  for (std::size_t i = 0; i < entries.size() && replaced == entries.size(); ++i) {
    try {
      archive->Replace(i, replacement);
      replaced = i;
    } catch (const morvane::FileError& error) {
      ExpectDamaged(error);
    }
  }

  morvane::MemoryFile out({}, "out.pk3", morvane::MemoryFile::Growth::kGrows);
  try {
    archive->WriteTo(out);
  } catch (const morvane::FileError& error) {
    ExpectDamaged(error);
    Check(replaced != entries.size());  // a plain copy cannot fail
    return 0;
  }
  Check(file.bytes() == input);
  if (replaced == entries.size()) {
    Check(out.bytes() == input);
    return 0;
  }

  // What we wrote, engines read with the same entries.
  morvane::MemoryFile written(out.bytes(), "out.pk3");
  morvane::ZipDirectory rebuilt;
  try {
    rebuilt = morvane::ReadZipDirectory(written);
  } catch (const morvane::FileError&) {
    std::abort();
  }
  Check(rebuilt.bytes_after == 0);
  Check(rebuilt.entries.size() == directory.entries.size());
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    const morvane::ZipDirectoryEntry& before = directory.entries[i];
    const morvane::ZipDirectoryEntry& after = rebuilt.entries[i];
    Check(after.name == before.name);
    if (i == replaced) {
      Check(after.size == replacement.Size());
    } else {
      Check(after.size == before.size && after.compressed_size == before.compressed_size &&
            after.crc == before.crc && after.method == before.method);
    }
  }

  // And libzip reads back what we wrote.
  std::unique_ptr<morvane::Archive> again;
  try {
    again = morvane::OpenZipArchive(written);
  } catch (const morvane::FileError&) {
    std::abort();
  }
  Check(again->Entries().size() == entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Check(again->Entries()[i].name == entries[i].name);
    bool ok = false;
    if (i == replaced) {
      const Bytes back = Extract(*again, i, ok);
      Check(ok && back == replacement.bytes());
    } else {
      Check(again->Entries()[i].size == entries[i].size);
      if (!readable[i]) continue;
      const Bytes back = Extract(*again, i, ok);
      Check(ok && back == extracted[i]);
    }
  }
  return 0;
}
