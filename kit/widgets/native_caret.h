#pragma once
// Qt's own text caret, taken off the screen. The proxy style gives it no width, yet at a fractional
// scale (1.25, 1.5, 1.75) Qt still paints it: a caret of width 0 becomes the thinnest line the screen
// has, one device pixel, painted by inverting the pixels under it (black turns white, the selection
// red pale cyan) and blinking on Qt's own timer, out of step with the kit's red caret.

class QPainter;
class QRect;

namespace kit {

// Turns back every pixel that Qt's caret inverted around `caret`, the text cursor's rectangle in
// the painted widget's coordinates. Call it inside the widget's paint event, once the widget has
// painted itself, with a painter opened on that widget (for a scroll area's text, its viewport).
// The painter's state is left as it was. It works where the painting lands in an image, as it does
// on the screen (the window's backing store) and in a grab; elsewhere it does nothing.
void erase_native_caret(QPainter& painter, const QRect& caret);

}  // namespace kit
