#pragma once

#include <QtCore/QString>

class QWidget;

namespace morvane {

// The skin carried inside the program: a style sheet and its pictures in the
// program's resources, stored as zlib streams.
class CompressedStoredSkin {
 public:
  static constexpr const char* kStyleSheet = ":/skin/morvane.qss";

  // True when every part of the skin is there and stored compressed.
  static bool IsStoredCompressed();
  static QString StyleSheet();
};

// Loads the stored skin and dresses a window and everything it owns in it.
class SkinData {
 public:
  static void Apply(QWidget* window);
};

}  // namespace morvane
