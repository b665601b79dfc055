#pragma once
// The night-vision look of a whole application: the caret-free proxy style over Fusion, the red
// palette and the program's style sheet. The launchers set it once the application object exists;
// the widget tests set the same look, so they see what a user sees.

#include <QString>

namespace kit {

// Needs the application object. Replaces the style, palette and style sheet the application had.
void apply_night_look(const QString& stylesheet);

}  // namespace kit
