// Whether the user may add files to a folder, as the system answers it.

#include "platform/folder_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace morvane {
namespace {

constexpr uid_t kNobody = 65534;

// Runs `check` as a user who is not root, in a child process where the tests
// run as root: root may add files to any folder, which tests nothing.
bool AsOrdinaryUser(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(check() ? 1 : 0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "cannot become user " << kNobody;
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(CanCreateFilesIn, AnswersForThisUserAsTheSystemDoes) {
  const uid_t user = ::geteuid() == 0 ? kNobody : ::geteuid();
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the user may look inside
  struct Case {
    const char* name;
    mode_t mode;
    bool can;
  };
  // The user's own folders.
  const Case cases[] = {
      {"open", 0755, true},
      {"read-only", 0555, false},
      {"open to others, not to its owner", 0577, false},
      {"not searchable", 0677, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.File(c.name);
    ASSERT_EQ(::mkdir(folder.c_str(), c.mode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);  // past the umask
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    }
    EXPECT_EQ(AsOrdinaryUser([&] { return CanCreateFilesIn(folder); }), c.can);
  }
  EXPECT_FALSE(AsOrdinaryUser([&] { return CanCreateFilesIn(dir.File("missing")); }));
  testing::WriteBytes(dir.Path("file"), testing::Bytes(4));
  ASSERT_EQ(::chmod(dir.File("file").c_str(), 0777), 0);
  EXPECT_FALSE(AsOrdinaryUser([&] { return CanCreateFilesIn(dir.File("file")); }));
  if (::geteuid() == 0) {
    // Root's folder is closed to others; and root may add files to any: the
    // system's answer, not the permission bits.
    EXPECT_FALSE(AsOrdinaryUser([&] { return CanCreateFilesIn(dir.File(".")); }));
    EXPECT_TRUE(CanCreateFilesIn(dir.File("read-only")));
  }
}

}  // namespace
}  // namespace morvane
