#pragma once

#include <QtCore/QString>

class QWidget;

namespace morvane {

// The application's error display: a plain modal message box, not skinned,
// with a stop icon and OK, owned by `owner`'s window and captioned with the
// application title. `message` gets a full stop where it needs one.
void ShowErrorMessage(QWidget* owner, const QString& message);

// The title derived from the running executable's name.
QString RunningApplicationTitle();

}  // namespace morvane
