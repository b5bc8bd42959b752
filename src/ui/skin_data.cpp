#include "ui/skin_data.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QResource>
#include <QtWidgets/QWidget>

namespace morvane {

bool CompressedStoredSkin::IsStoredCompressed() {
  int parts = 0;
  QDirIterator it(":/skin", QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QResource part(it.next());
    if (part.compressionAlgorithm() != QResource::ZlibCompression) return false;
    ++parts;
  }
  return parts > 0;
}

QString CompressedStoredSkin::StyleSheet() {
  QFile file(kStyleSheet);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void SkinData::Apply(QWidget* window) { window->setStyleSheet(CompressedStoredSkin::StyleSheet()); }

}  // namespace morvane
