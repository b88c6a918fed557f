#pragma once

// Slide transitions between the pages of a page control. The target page becomes
// the current page at once; a picture of the old and the new page slides over it
// for a moment and then goes away.

class QStackedWidget;

namespace fiscora {

inline constexpr int kSlideDurationMs = 220;

// Forward slides move the new page in from the right; reversed ones from the left.
void SlideToPage(QStackedWidget* stack, int index, bool reversed,
                 int duration_ms = kSlideDurationMs);

}  // namespace fiscora
