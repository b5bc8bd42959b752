#pragma once

#include "io/random_access_file.h"

namespace morvane {

// Whether `file` starts as a ZIP archive does: a local file header
// ("PK\3\4"), or the end record of an archive with no entries ("PK\5\6").
// It looks at the content alone, never at the name. A read failure throws
// FileError(kRead).
bool LooksLikeZipArchive(RandomAccessFile& file);

}  // namespace morvane
