#pragma once

#include <memory>

#include "archive/archive.h"
#include "io/random_access_file.h"

namespace morvane {

// Opens `file` as a ZIP archive through libzip; it fits ArchiveOpener. libzip
// reads only through `file` and writes only into WriteTo's `out`: it never
// makes, renames or removes a file of its own.
//
// The directory and every local header are checked against the file here, so
// a damaged archive is refused before anything is written. The entries are
// those of the directory engines read (ReadZipDirectory), names byte for
// byte: where libzip would list others, or rename one (a NUL byte in a name,
// an Info-ZIP Unicode path field that names it otherwise), the archive is
// refused, as it is where bytes follow the directory's end record, which a
// rebuilt archive would drop. Extract gives the
// data the archive holds (whatever Replace was given since), and never writes
// more than the entry's declared size: an entry that yields more, or less, or
// fails its CRC, is damaged. Encrypted entries and compression methods this
// build of libzip cannot handle are damaged for Extract and Replace only; as
// they stand they are copied like any other entry.
//
// WriteTo without any replacement copies the file byte for byte. With one, it
// lets libzip write the archive anew: entries keep their order and their
// compressed bytes, names, comments, extra fields, times and attributes, and
// the archive keeps its comment. libzip 1.7.3 then drops bytes that belong to
// no entry, data descriptors, and Info-ZIP Unicode name and comment fields;
// times pass through the local time, so an invalid DOS date, or a time in the
// hour skipped when summer time starts, comes out changed. The new archive's
// directory is read back before WriteTo returns: where it lists other entries,
// other names, or entries not replaced stored otherwise, WriteTo throws
// FileError(kWrite) naming the archive, and the caller drops `out`. After a
// WriteTo that succeeded the archive is spent: any further call but Entries()
// throws std::logic_error.
std::unique_ptr<Archive> OpenZipArchive(RandomAccessFile& file);

}  // namespace morvane
